// Ending the program from anywhere inside it: thrown, caught by main, so that every
// object on the way out (the terminal above all) is restored first.
#pragma once

#include <string>

#include "console/base/exit_status.h"

namespace console {

struct ProgramExit {
  int status = kSuccessStatus;  // one of exit_status.h
  std::string message;          // for standard error, after the terminal is restored; may be empty
};

}  // namespace console
