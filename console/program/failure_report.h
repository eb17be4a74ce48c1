// The report with which a failing file operation ends a program:
//
//   <line end>
//   Disk full in module PROMPTER at address 1A2B:0042
//   <line end>                                   (only at a terminal: keyboard and
//   Hit any key to return to system <key>        screen both)
//   <line end>
//
// A failure must not look like success, so the program then ends with status 1.
#pragma once

#include <string>
#include <string_view>

#include "console/base/exit_status.h"
#include "console/files/line_file.h"
#include "console/screen/console.h"

namespace console {

// "<message> in module <MODULE> at address <location>"; the module in capitals.
[[nodiscard]] std::string failureReportLine(const FileFailure& failure, std::string_view module);

// What a save that failed half-way left, as "<module>: <aftermath>" in small letters, or
// nothing; the programs print it on standard error once the screen is left.
[[nodiscard]] std::string failureAftermath(const FileFailure& failure, std::string_view module);

// Prints the report through the console at the cursor, waits for the key when the
// console is interactive, then throws ProgramExit{kFailureExitStatus}.
[[noreturn]] void reportFailure(Console& console, const FileFailure& failure,
                                std::string_view module, std::string_view keyPrompt);

// Writes the report to standard error for a program without a console screen. The
// key is awaited, without echo, only when standard input and output are terminals.
// The caller then ends with kFailureExitStatus.
void reportFailure(const FileFailure& failure, std::string_view module, std::string_view keyPrompt);

}  // namespace console
