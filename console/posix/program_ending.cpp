/*
 * Prints an ending's message to stderr, then dies by its signal if it has one.
 */
#include "console/program/program_ending.h"

#include <iostream>

#include "console/posix/signal_pipe.h"

namespace console {

int finishProgram(const ProgramExit& ending) {
  if (!ending.message.empty()) {
    std::cerr << ending.message << '\n';
  }
  if (ending.signal != 0) {
    // A signal's default action flushes nothing.
    std::cout.flush();
    std::cerr.flush();
    raiseWithDefaultAction(ending.signal);
  }
  // Also reached when the raised signal did not end the process.
  return ending.status;
}

}  // namespace console
