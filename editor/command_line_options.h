// paysetup's command line: the options it takes, one row each, and its help text.
#pragma once

#include <array>

#include "console/command_line.h"

namespace editor {

inline constexpr std::array kCommandLineOptions = {
    console::OptionSpec{
        .longName = "help", .shortName = 'h', .description = "show this help and exit"},
    console::OptionSpec{
        .longName = "version", .shortName = 'V', .description = "show the version and exit"},
    console::OptionSpec{.longName = "charset",
                        .operand = console::OptionOperand::kRequired,
                        .operandName = "SET",
                        .choices = "utf8|cp437|ascii",
                        .description = "the terminal's character set (default: the locale's)"},
    console::OptionSpec{.longName = "colors",
                        .operand = console::OptionOperand::kRequired,
                        .operandName = "N",
                        .choices = "8|16|256|24bit",
                        .description = "the colours the terminal shows (default: from terminfo)"},
};

inline constexpr std::string_view kProgramSummary =
    "Edit the order door's settings and menu options on an 80x25 text screen, and\n"
    "write them to credit.cnf in the current directory.";

inline constexpr std::string_view kProgramEpilogue =
    "With no option, paysetup starts the editor. Keys may also come from a file or\n"
    "pipe: paysetup < keys";

}  // namespace editor
