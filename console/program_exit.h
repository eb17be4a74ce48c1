// Ending the program from anywhere inside it: thrown, caught by main, so that every
// object on the way out (the terminal above all) is restored first.
#pragma once

#include <string>

namespace console {

struct ProgramExit {
  int status = 0;
  std::string message;  // for standard error, after the terminal is restored; may be empty
};

}  // namespace console
