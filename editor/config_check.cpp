/*
 * Turns the bytes of a config file or of standard input into a printed report with an exit status,
 * or into a record for the editor. checkConfig sends its input through a ConfigStreamReader whose
 * sink is a ProblemReport, so problems are printed and counted while the lines are being taken;
 * checkConfigs repeats this for each operand. loadConfigForEditing reads the whole file first and
 * hands back the record only if there are no errors. Both paths refuse input over
 * kLargestConfigFile and explain it through whyUnread.
 */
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

// Empty for kRead, which callers rule out first. An oversized input is described with its own size
// where the reading knows it, as in "70000 bytes, larger than the limit of 65536 bytes", otherwise
// by the limit alone.
std::string whyUnread(const console::BoundedReading& reading) {
  const std::string limit = std::to_string(kLargestConfigFile) + " bytes";
  switch (reading.outcome) {
    case Outcome::kRead:
      break;
    case Outcome::kUnreadable:
      return reading.reason;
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

// The message goes through reportText, but the file name is written as given, so callers here pass
// one already made fit to show, such as the result of shownFileName.
void writeProblem(std::ostream& out, std::string_view fileName, const ConfigProblem& problem,
                  console::Charset charset) {
  out << fileName << ':' << problem.line << ": "
      << (problem.level == ProblemLevel::kError ? "error" : "warning") << ": "
      << reportText(problem.message, charset) << '\n';
}

// The problems of one file as they are found: the first kShownProblems in full, then
// only how many more there were, so a report stays short whatever the file holds.
class ProblemReport {
 public:
  ProblemReport(std::ostream& out, std::string_view fileName, console::Charset charset)
      : out_(out), fileName_(fileName), charset_(charset) {}

  void add(const ConfigProblem& problem) {
    // Noted before the limit is looked at, so an error that follows a hundred warnings still fails
    // the check although it is only counted.
    hasErrors_ = hasErrors_ || problem.level == ProblemLevel::kError;
    if (shown_ < kShownProblems) {
      writeProblem(out_, fileName_, problem, charset_);
      ++shown_;
    } else {
      ++unshown_;
    }
  }

  // The exit status of the check.
  int finish() {
    if (unshown_ > 0) {
      out_ << fileName_ << ": " << unshown_ << " more problems not shown\n";
    }
    return hasErrors_ ? console::kFailureExitStatus : console::kSuccessStatus;
  }

 private:
  std::ostream& out_;
  // A view only: the string behind it must outlive the report, so checkConfig declares its name
  // first.
  std::string_view fileName_;
  console::Charset charset_;
  std::size_t shown_ = 0;
  std::size_t unshown_ = 0;
  bool hasErrors_ = false;
};

}  // namespace

// Writes all the problems it is given; the kShownProblems limit belongs to ProblemReport.
std::string formatProblems(std::string_view fileName, const std::vector<ConfigProblem>& problems,
                           console::Charset charset) {
  std::ostringstream report;
  for (const ConfigProblem& problem : problems) {
    writeProblem(report, fileName, problem, charset);
  }
  return report.str();
}

// Standard input is checked as it arrives, a file once read whole (it is at most the
// limit); either way each problem is written as soon as it is found.
int checkConfig(std::string_view operand, std::ostream& out, console::Charset charset) {
  const bool standardInput = operand == kStandardInputOperand;
  const std::string name =
      standardInput ? std::string(kStandardInputName) : shownFileName(operand, charset);
  ProblemReport report(out, name, charset);
  ConfigStreamReader reader([&report](const ConfigProblem& problem) { report.add(problem); });
  const console::BoundedReading reading =
      standardInput ? console::readBoundedStandardInput(kLargestConfigFile,
                                                        [&](std::string_view piece) {
                                                          // The problems of this piece are flushed at once, so
                                                          // they can be seen while more input is still
                                                          // awaited.
                                                          reader.feed(piece);
                                                          out.flush();
                                                        })
                    : console::readBoundedFile(console::pathFromUtf8(operand), kLargestConfigFile);
  // For a file nothing has been fed yet, so this line is the whole report. Standard input may
  // already have had problems printed; the reader is then left unfinished, as the end of a
  // broken-off input says nothing about the file.
  if (reading.outcome != Outcome::kRead) {
    out << name << ": error: " << whyUnread(reading) << '\n';
    return console::kFailureExitStatus;
  }
  // Standard input went to the reader piece by piece above; feeding it again would count its lines
  // twice.
  if (!standardInput) {
    reader.feed(reading.bytes);
  }
  // Must come before report.finish(): the problems of the file's end reach the report only here
  // and can still change the status. The returned record is not needed.
  std::move(reader).finish();
  return report.finish();
}

int checkConfigs(std::span<const std::string> operands, std::ostream& out,
                 console::Charset charset) {
  if (operands.empty()) {
    return checkConfig(kConfigFileName, out, charset);
  }
  int status = console::kSuccessStatus;
  for (const std::string& operand : operands) {
    // A failure does not stop the loop, and a later sound file does not reset the status.
    if (checkConfig(operand, out, charset) != console::kSuccessStatus) {
      status = console::kFailureExitStatus;
    }
  }
  return status;
}

std::optional<ConfigRecord> loadConfigForEditing(const std::filesystem::path& file,
                                                 std::ostream& out, console::Charset charset) {
  const Source source{shownFileName(console::utf8NameOf(file), charset),
                      console::readBoundedFile(file, kLargestConfigFile)};
  std::optional<ConfigReading> reading = readReported(source, out);
  if (!reading) {
    return std::nullopt;
  }
  // Once there is an error, the warnings are printed along with it.
  if (reading->hasErrors()) {
    out << formatProblems(source.name, reading->problems, charset);
    return std::nullopt;
  }
  // The move is explicit because a member of a local object would otherwise be copied on return.
  return std::move(reading->record);
}

}  // namespace editor
