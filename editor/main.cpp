// paysetup: the SysOp's editor for the order door's credit.cnf.
#include <csignal>
#include <exception>
#include <iostream>
#include <string>

#include "console/host_device.h"
#include "console/program_exit.h"
#include "console/standard_files.h"
#include "editor/start_up.h"

int main() {
  console::openClosedStandardFiles();
  // A write beyond the file-size limit then fails like a full disk and is reported,
  // instead of killing the program with its temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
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
