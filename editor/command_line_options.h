// paysetup's command line: the options it takes, one row each, and its help text.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/base/charset.h"
#include "console/program/command_line.h"

namespace editor {

inline constexpr std::array kCommandLineOptions = {
    console::OptionRow{.longName = "check",
                       .operand = console::OptionOperand::kOptional,
                       .operandName = "FILE",
                       .description = "report the problems of FILE (credit.cnf) and exit"},
    console::OptionRow{.longName = "edit", .description = "open credit.cnf to change it"},
    console::OptionRow{
        .longName = "help", .shortName = 'h', .description = "show this help and exit"},
    console::OptionRow{
        .longName = "version", .shortName = 'V', .description = "show the version and exit"},
    console::OptionRow{.longName = "charset",
                       .operand = console::OptionOperand::kRequired,
                       .operandName = "SET",
                       .choices = console::kCharsetChoices,
                       .description = "the terminal's character set (default: the locale's)"},
    console::OptionRow{.longName = "colors",
                       .operand = console::OptionOperand::kRequired,
                       .operandName = "N",
                       .choices = "mono|8|16|256|24bit",
                       .description = "the colours the terminal shows (default: from terminfo)"},
    console::OptionRow{.longName = "no-mouse",
                       .description = "leave the mouse to the terminal's own selection"},
    console::OptionRow{.longName = "high-contrast",
                       .description = "colours whose text reads at 4.5:1 or better"},
    console::OptionRow{.longName = "screen-reader",
                       .description = "the cursor always shown, nothing sent while waiting"},
};

inline constexpr std::string_view kProgramSummary =
    "Edit the order door's settings and menu options on an 80x25 text screen, and\n"
    "write them to credit.cnf in the current directory.";

inline constexpr std::string_view kProgramEpilogue =
    "Without --check or --edit, paysetup starts the editor on a brand-new file.\n"
    "--check prints each problem as FILE:LINE: error|warning: ... and exits 0\n"
    "without errors, 1 with errors or an unreadable file. --edit refuses a file\n"
    "with errors, printing them.\n"
    "Keys may also come from a file or pipe: paysetup < keys";

// A usage error that the option table cannot see, answered as the parser answers one.
inline console::CommandLineAnswer usageError(std::string_view message) {
  return {console::kUsageExitStatus, "",
          "paysetup: " + std::string(message) + "\nTry 'paysetup --help' for more information.\n"};
}

}  // namespace editor
