// paysetup: the SysOp's editor for the order door's credit.cnf.
#include <exception>
#include <iostream>
#include <string>

#include "console/host_device.h"
#include "console/program_exit.h"
#include "console/standard_files.h"
#include "editor/start_up.h"

int main() {
  console::openClosedStandardFiles();
  console::letOversizedWritesFail();
  console::ProgramExit ending;
  try {
    const auto device = console::openHostDevice("paysetup");
    ending = editor::startUp(*device, ".").exit;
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
