// A program on the host device, for the device's end-to-end tests: a full screen, the
// codes of every key it gets on row 3, and "q" to end. It waits for keys the way the
// main menu does, with a deadline that returns every second.
#include <iostream>
#include <optional>
#include <string>

#include "console/base/program_exit.h"
#include "console/program/host_device.h"
#include "console/screen/console.h"

namespace {

void paintScreen(console::Console& console) {
  console.setColor(console::kLightGrey, console::kBlack);
  console.clearScreen();
  console.setColor(console::kYellow, console::kBlue);
  console.printText("ready", console::LineEnd::kNo);
  console.setColor(console::kLightGrey, console::kBlack);
  console.locate(2, 1);
  for (int row = 2; row <= 23; ++row) {
    console.printText(std::string(80, '\xB0'), console::LineEnd::kNo);
  }
}

// As DOS reports them: the character code, or 0 and the scan code.
std::string codes(console::Key key) {
  if (key.isExtended()) {
    return "0," + std::to_string(key.scanCode());
  }
  return std::to_string(key.character());
}

void run(console::Console& console) {
  paintScreen(console);
  for (int count = 1;;) {
    console.waitForKeyOrClockChange();
    const std::optional<console::Key> key = console.readKeyNow();
    if (key == console::characterKey('q')) {
      return;
    }
    if (key) {
      console.locate(3, 1);
      console.printText("key " + std::to_string(count++) + ": " + codes(*key) + "    ",
                        console::LineEnd::kNo);
    }
  }
}

}  // namespace

int main() {
  try {
    const auto device = console::openHostDevice("driver");
    console::Console console(*device);
    run(console);
  } catch (const console::ProgramExit& exit) {
    if (!exit.message.empty()) {
      std::cerr << exit.message << '\n';
    }
    return exit.status;
  }
  return 0;
}
