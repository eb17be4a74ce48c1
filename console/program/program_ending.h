// The last step of a program, once everything it changed is restored (the terminal, a
// save's new file): the ending's message and its status, and an ending signal raised
// again with its default action, so that the program ends as that signal would (a core
// dump where it makes one, the status the shell reports).
#pragma once

#include "console/base/program_exit.h"

namespace console {

// Writes the ending's message, if any, on standard error; returns the status for main
// when no signal ends the program first.
[[nodiscard]] int finishProgram(const ProgramExit& ending);

}  // namespace console
