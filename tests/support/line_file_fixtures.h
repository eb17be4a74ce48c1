// Setting up the folders that line-file tests save into, saving, and reading back
// what a save left there.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/files/file_failure.h"
#include "console/files/line_file.h"
#include "tests/support/temporary_directory.h"

namespace testing_support {

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Opens, writes and closes the file on one channel.
inline void writeFile(console::LineFiles& files, std::string_view name,
                      const std::vector<std::string>& lines, int channel = 1) {
  files.openForOutput(name, channel);
  for (const std::string& line : lines) {
    files.writeLine(channel, line);
  }
  files.closeFile(channel);
}

// The message of the failure, or nothing when the operation went through.
inline std::optional<std::string> failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const console::FileFailure& failure) {
    return failure.what();
  }
  return std::nullopt;
}

}  // namespace testing_support
