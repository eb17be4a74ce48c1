// paysetup --check and the reading that --edit starts from: credit.cnf read from disk,
// its problems reported as compilers report theirs, "FILE:LINE: error: ...".
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "editor/config_reader.h"

namespace editor {

// One line per problem, in line order; nothing for a sound file.
std::string formatProblems(std::string_view fileName, const std::vector<ConfigProblem>& problems);

// Prints the file's problems, or one line saying why it cannot be read, and returns the
// exit status: 0 without errors (warnings allowed), 1 with errors or an unreadable file.
int checkConfig(const std::filesystem::path& file, std::ostream& out);

// The record of a file without errors; otherwise prints as checkConfig does and
// returns nothing. Warnings are not printed: the editor shows the values themselves.
std::optional<ConfigRecord> loadConfigForEditing(const std::filesystem::path& file,
                                                 std::ostream& out);

}  // namespace editor
