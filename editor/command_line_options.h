// paysetup's command line: its name, the options it takes, one row each, the names its
// code reads them by, and its help text.
#pragma once

#include <array>
#include <string_view>

#include "console/base/charset.h"
#include "console/base/output_modes.h"
#include "console/program/command_line.h"

namespace editor {

// Also opens the line with which lockForThisRun ends a run that has no one to ask.
inline constexpr std::string_view kProgramName = "paysetup";

// The array's size is deduced from the rows, so a new option needs only a new row. Designated
// initializers must keep the order in which OptionRow declares its fields, and a field left out
// takes its default. The charset and colors rows take their choices from the shared console lists
// instead of repeating them here.
inline constexpr std::array kCommandLineOptions = {
    console::OptionRow{.longName = "check",
                       .operand = console::OptionOperand::kOperands,
                       .operandName = "FILE",
                       .description = "report the problems of each FILE (credit.cnf) and exit"},
    console::OptionRow{.longName = "edit", .description = "open credit.cnf to change it"},
    console::OptionRow{
        .longName = "help", .shortName = 'h', .description = "show this help and exit"},
    console::OptionRow{
        .longName = "version", .shortName = 'V', .description = "show the version and exit"},
    console::OptionRow{.longName = "charset",
                       .operand = console::OptionOperand::kRequired,
                       .operandName = "SET",
                       .choices = console::kCharsetChoices,
                       .description = "the terminal's character set"},
    console::OptionRow{.longName = "colors",
                       .operand = console::OptionOperand::kRequired,
                       .operandName = "N",
                       .choices = console::kColorModeChoices,
                       .description = "the terminal's colours"},
    console::OptionRow{.longName = "no-mouse",
                       .description = "leave the mouse to the terminal's own selection"},
    console::OptionRow{.longName = "high-contrast",
                       .description = "colours whose text reads at 4.5:1 or better"},
    console::OptionRow{.longName = "screen-reader",
                       .description = "the cursor always shown, nothing sent while waiting"},
};

// Each name is built from the table above and a row's long name, so these must stay below the
// table, and a renamed option must be changed in both places. The help and version rows have no
// such name here.
inline constexpr console::OptionName kCheck{kCommandLineOptions, "check"};
inline constexpr console::OptionName kEdit{kCommandLineOptions, "edit"};
inline constexpr console::OptionName kCharset{kCommandLineOptions, "charset"};
inline constexpr console::OptionName kColors{kCommandLineOptions, "colors"};
inline constexpr console::OptionName kNoMouse{kCommandLineOptions, "no-mouse"};
inline constexpr console::OptionName kHighContrast{kCommandLineOptions, "high-contrast"};
inline constexpr console::OptionName kScreenReader{kCommandLineOptions, "screen-reader"};

// Adjacent literals join into one string, so line breaks come only from the written "\n"; the last
// line carries none.
inline constexpr std::string_view kProgramSummary =
    "Edit the order door's settings and menu options on an 80x25 text screen, and\n"
    "write them to credit.cnf in the current directory.";

// This text states behaviour that is carried out elsewhere: the format of a reported problem, the
// exit statuses of --check, and the refusal by --edit. A change to any of these has to be made
// here as well, since nothing ties the wording to the code. The lines are broken by hand to fit a
// screen 80 columns wide.
inline constexpr std::string_view kProgramEpilogue =
    "Without --check or --edit, paysetup starts the editor on a brand-new file.\n"
    "--check prints each problem as FILE:LINE: error|warning: ... and exits 0\n"
    "without errors, 1 with errors or an unreadable file in any FILE. --edit\n"
    "refuses a file with errors, printing them.\n"
    "Keys may also come from a file or pipe: paysetup < keys";

}  // namespace editor
