// Ending the program from anywhere inside it: thrown, caught by main, so that every
// object on the way out (the terminal above all) is restored first.
#pragma once

#include <string>
#include <string_view>

#include "console/base/exit_status.h"

namespace console {

struct ProgramExit {
  int status = kSuccessStatus;  // one of exit_status.h
  std::string message;          // for standard error, after the terminal is restored; may be empty
  // The signal that ended the program, raised again once everything is restored, so
  // that the program ends as that signal would; 0 for none.
  int signal = 0;
};

// Standard output, a file or pipe whose reader is still there, refused the bytes (a full
// disk): the failure, said in one line.
[[nodiscard]] inline ProgramExit standardOutputLost(std::string_view programName) {
  return ProgramExit{kFailureExitStatus,
                     std::string(programName) + ": cannot write to standard output"};
}

}  // namespace console
