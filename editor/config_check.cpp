#include "editor/config_check.h"

#include <sstream>
#include <utility>

#include "console/base/exit_status.h"
#include "console/files/bounded_file.h"
#include "console/files/utf8_path.h"
#include "editor/report_quoting.h"

namespace editor {

namespace {

using Outcome = console::BoundedReading::Outcome;

// What was read, under the name its report gives it.
struct Source {
  std::string name;
  console::BoundedReading reading;
};

Source readSource(std::string_view operand, console::Charset charset) {
  if (operand == kStandardInputOperand) {
    return {std::string(kStandardInputName), console::readBoundedStandardInput(kLargestConfigFile)};
  }
  return {shownFileName(operand, charset),
          console::readBoundedFile(console::pathFromUtf8(operand), kLargestConfigFile)};
}

std::string whyUnread(const console::BoundedReading& reading) {
  const std::string limit = std::to_string(kLargestConfigFile) + " bytes";
  switch (reading.outcome) {
    case Outcome::kRead:
      break;
    case Outcome::kUnreadable:
      return reading.reason;
    case Outcome::kDirectory:
      return "is a directory";
    case Outcome::kNotRegularFile:
      return "not a regular file";
    case Outcome::kTooLarge:
      return reading.size
                 ? std::to_string(*reading.size) + " bytes, larger than the limit of " + limit
                 : "larger than the limit of " + limit;
  }
  return {};
}

// The reading of the source's bytes, or nothing with one line saying why there are none.
std::optional<ConfigReading> readReported(const Source& source, std::ostream& out) {
  if (source.reading.outcome != Outcome::kRead) {
    out << source.name << ": error: " << whyUnread(source.reading) << '\n';
    return std::nullopt;
  }
  return readConfig(source.reading.bytes);
}

}  // namespace

std::string formatProblems(std::string_view fileName, const std::vector<ConfigProblem>& problems,
                           console::Charset charset) {
  std::ostringstream report;
  for (const ConfigProblem& problem : problems) {
    report << fileName << ':' << problem.line << ": "
           << (problem.level == ProblemLevel::kError ? "error" : "warning") << ": "
           << reportText(problem.message, charset) << '\n';
  }
  return report.str();
}

int checkConfig(std::string_view operand, std::ostream& out, console::Charset charset) {
  const Source source = readSource(operand, charset);
  const std::optional<ConfigReading> reading = readReported(source, out);
  if (!reading) {
    return console::kFailureExitStatus;
  }
  out << formatProblems(source.name, reading->problems, charset);
  return reading->hasErrors() ? console::kFailureExitStatus : console::kSuccessStatus;
}

std::optional<ConfigRecord> loadConfigForEditing(const std::filesystem::path& file,
                                                 std::ostream& out, console::Charset charset) {
  const Source source{shownFileName(console::utf8NameOf(file), charset),
                      console::readBoundedFile(file, kLargestConfigFile)};
  std::optional<ConfigReading> reading = readReported(source, out);
  if (!reading) {
    return std::nullopt;
  }
  if (reading->hasErrors()) {
    out << formatProblems(source.name, reading->problems, charset);
    return std::nullopt;
  }
  return std::move(reading->record);
}

}  // namespace editor
