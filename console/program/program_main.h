// The frame of each program's main: an exception that nothing inside the program
// caught (an allocation that failed, say) still unwinds the whole program, so that
// every object on the way out restores what it changed (the terminal, a save's new
// file), and ends it with one line on standard error and the failure status.
#pragma once

#include <string_view>

namespace console {

using ProgramMain = int (*)(int argc, char** argv);

// What program returns, or kFailureExitStatus when an exception escapes it.
[[nodiscard]] int runProgramMain(std::string_view programName, ProgramMain program, int argc,
                                 char** argv) noexcept;

}  // namespace console
