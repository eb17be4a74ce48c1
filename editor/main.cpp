// paysetup: the SysOp's editor for the order door's credit.cnf.
#include <iostream>

#include "console/host_device.h"
#include "console/program_exit.h"
#include "editor/start_up.h"

int main() {
  console::ProgramExit ending;
  try {
    const auto device = console::openHostDevice("paysetup");
    ending = editor::startUp(*device, ".");
  } catch (const console::ProgramExit& early) {
    ending = early;
  }
  if (!ending.message.empty()) {
    std::cerr << ending.message << '\n';
  }
  return ending.status;
}
