// prompter's command line: its name, the options it takes, one row each, and its help
// text.
#pragma once

#include <array>
#include <string_view>

#include "console/program/command_line.h"

namespace prompter {

inline constexpr std::string_view kProgramName = "prompter";

inline constexpr std::array kCommandLineOptions = {
    console::OptionRow{
        .longName = "help", .shortName = 'h', .description = "show this help and exit"},
    console::OptionRow{
        .longName = "version", .shortName = 'V', .description = "show the version and exit"},
};

inline constexpr std::string_view kProgramSummary =
    "Write the order door's 26 prompt lines to credit.txt in the current directory,\n"
    "replacing any credit.txt there. Prints nothing when it succeeds.";

}  // namespace prompter
