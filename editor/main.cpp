// paysetup: the SysOp's editor for the order door's credit.cnf.
#include <csignal>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "console/host_device.h"
#include "console/program_exit.h"
#include "console/standard_files.h"
#include "editor/config_check.h"
#include "editor/start_up.h"

namespace {

constexpr std::string_view kConfigFile = "credit.cnf";

int runOnTerminal(const std::function<editor::RunEnd(console::ConsoleDevice&)>& run) {
  // A write beyond the file-size limit then fails like a full disk and is reported,
  // instead of killing the program with its temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  console::ProgramExit ending;
  try {
    const auto device = console::openHostDevice("paysetup");
    ending = run(*device).exit;
  } catch (const console::ProgramExit& early) {
    ending = early;
  } catch (const std::exception& failure) {
    // The terminal could not be set up; nothing was shown or written.
    ending = console::ProgramExit{1, std::string("paysetup: ") + failure.what()};
  }
  if (!ending.message.empty()) {
    std::cerr << ending.message << '\n';
  }
  return ending.status;
}

// The file is read before the terminal is touched: a file that cannot be edited ends
// the program with its problems printed and nothing drawn.
int editExistingFile() {
  const std::optional<editor::ConfigRecord> loaded =
      editor::loadConfigForEditing(kConfigFile, std::cout);
  if (!loaded) {
    return 1;
  }
  return runOnTerminal(
      [&](console::ConsoleDevice& device) { return editor::startEditing(device, ".", *loaded); });
}

}  // namespace

int main(int argc, char** argv) {
  console::openClosedStandardFiles();
  const std::string_view option = argc > 1 ? argv[1] : "";
  if (argc == 1) {
    return runOnTerminal(
        [](console::ConsoleDevice& device) { return editor::startUp(device, "."); });
  }
  if (option == "--check" && argc <= 3) {
    return editor::checkConfig(argc == 3 ? argv[2] : kConfigFile, std::cout);
  }
  if (option == "--edit" && argc == 2) {
    return editExistingFile();
  }
  std::cerr << "Usage: paysetup [--check [FILE] | --edit]\n";
  return 2;
}
