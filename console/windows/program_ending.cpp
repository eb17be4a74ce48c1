#include "console/program/program_ending.h"

#include <iostream>

namespace console {

// The console's endings carry no signal to raise again: the status tells them.
int finishProgram(const ProgramExit& ending) {
  if (!ending.message.empty()) {
    std::cerr << ending.message << '\n';
  }
  return ending.status;
}

}  // namespace console
