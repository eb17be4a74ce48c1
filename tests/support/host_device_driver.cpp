// A program on the host device, for the device's end-to-end tests: a full screen, the
// codes of every key it gets on row 3, and "q" to end. It waits for keys the way the
// main menu does, with a deadline that returns every second.
#include <iostream>
#include <string>

#include "console/console.h"
#include "console/host_device.h"
#include "console/program_exit.h"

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

std::string codes(const console::Key& key) {
  std::string text;
  for (const char c : key) {
    text += (text.empty() ? "" : ",") + std::to_string(static_cast<unsigned char>(c));
  }
  return text;
}

void run(console::Console& console) {
  paintScreen(console);
  for (int count = 1;;) {
    console.waitForKeyOrClockChange();
    const console::Key key = console.readKeyNow();
    if (key == "q") {
      return;
    }
    if (!key.empty()) {
      console.locate(3, 1);
      console.printText("key " + std::to_string(count++) + ": " + codes(key) + "    ",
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
