/*
 * Runs the program's function inside handlers that turn an escaping exception into a message and
 * the failure status.
 */
#include "console/program/program_main.h"

#include <exception>
#include <iostream>

#include "console/base/exit_status.h"

namespace console {

int runProgramMain(std::string_view programName, ProgramMain program, int argc,
                   char** argv) noexcept {
  // Without a matching handler C++ need not unwind the stack.
  try {
    return program(argc, argv);
  } catch (const std::exception& failure) {
    std::cerr << programName << ": " << failure.what() << '\n';
  } catch (...) {
    std::cerr << programName << ": unexpected failure\n";
  }
  return kFailureExitStatus;
}

}  // namespace console
