#include "editor/config_check.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "console/utf8_path.h"

namespace editor {

namespace {

struct FileBytes {
  std::optional<std::string> bytes;
  std::string whyNot;
};

FileBytes readFileBytes(const std::filesystem::path& file) {
  std::error_code status;
  if (std::filesystem::is_directory(file, status)) {
    return {std::nullopt, "is a directory"};
  }
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int cause = errno;
    return {std::nullopt,
            cause != 0 ? std::generic_category().message(cause) : std::string("cannot be opened")};
  }
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    return {std::nullopt, "cannot be read"};
  }
  return {std::move(bytes), {}};
}

std::string unreadable(const std::filesystem::path& file, const std::string& why) {
  return console::utf8NameOf(file) + ": error: " + why + "\n";
}

}  // namespace

std::string formatProblems(std::string_view fileName, const std::vector<ConfigProblem>& problems) {
  std::ostringstream report;
  for (const ConfigProblem& problem : problems) {
    report << fileName << ':' << problem.line << ": "
           << (problem.level == ProblemLevel::kError ? "error" : "warning") << ": "
           << problem.message << '\n';
  }
  return report.str();
}

int checkConfig(const std::filesystem::path& file, std::ostream& out) {
  const FileBytes read = readFileBytes(file);
  if (!read.bytes) {
    out << unreadable(file, read.whyNot);
    return 1;
  }
  const ConfigReading reading = readConfig(*read.bytes);
  out << formatProblems(console::utf8NameOf(file), reading.problems);
  return reading.hasErrors() ? 1 : 0;
}

std::optional<ConfigRecord> loadConfigForEditing(const std::filesystem::path& file,
                                                 std::ostream& out) {
  const FileBytes read = readFileBytes(file);
  if (!read.bytes) {
    out << unreadable(file, read.whyNot);
    return std::nullopt;
  }
  ConfigReading reading = readConfig(*read.bytes);
  if (reading.hasErrors()) {
    out << formatProblems(console::utf8NameOf(file), reading.problems);
    return std::nullopt;
  }
  return std::move(reading.record);
}

}  // namespace editor
