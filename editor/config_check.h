// paysetup --check and the reading that --edit starts from: credit.cnf read from disk,
// its problems reported as compilers report theirs, "FILE:LINE: error: ...".
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/base/output_modes.h"
#include "editor/config_reader.h"

namespace editor {

// A sound credit.cnf (16 settings, 10 options of 5 lines) takes a few kilobytes; a
// larger file is refused unread, which keeps the time and memory of a check small.
inline constexpr std::size_t kLargestConfigFile = std::size_t{64} * 1024;

// The operand of --check that means standard input, and the name its report gives it;
// any other operand is a file name in UTF-8.
inline constexpr std::string_view kStandardInputOperand = "-";
inline constexpr std::string_view kStandardInputName = "(standard input)";

// One line per problem, in line order; nothing for a sound file. Values are shown as
// the report's character set shows them, control bytes quoted.
std::string formatProblems(std::string_view fileName, const std::vector<ConfigProblem>& problems,
                           console::Charset charset = console::Charset::kUtf8);

// After this many problems of one file, the rest are only counted.
inline constexpr std::size_t kShownProblems = 100;

// Prints the problems of the file (standard input for "-") as they are found, the first
// kShownProblems of them and a line saying how many more there were, or one line saying
// why it cannot be read, and returns the exit status: 0 without errors (warnings
// allowed), 1 with errors or an unreadable file.
int checkConfig(std::string_view operand, std::ostream& out, console::Charset charset);

// Checks each operand in turn, as a compiler takes many sources: each one's problems
// under its own name. No operand checks credit.cnf. The status is 1 if any has errors or
// cannot be read, else 0.
int checkConfigs(std::span<const std::string> operands, std::ostream& out,
                 console::Charset charset);

// The record of a file without errors; otherwise prints as checkConfig does and
// returns nothing. Warnings are not printed: the editor shows the values themselves.
std::optional<ConfigRecord> loadConfigForEditing(const std::filesystem::path& file,
                                                 std::ostream& out, console::Charset charset);

}  // namespace editor
