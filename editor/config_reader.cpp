/*
 * Cuts incoming bytes into lines and runs them through a small state machine: settings, then
 * option records, then whatever follows the terminator. feed joins pieces and passes each finished
 * line to takeLine, which checks its bytes and, by the current part, stores it as a setting or
 * collects it into a record. Problems go to the sink in line order, so those of a record's lines
 * are held until the record is complete or the file ends. finish must be called last: it takes a
 * pending line, reports a file that stops too soon and gives up the record.
 */
#include "editor/config_reader.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "console/screen/line_input.h"
#include "editor/control_characters.h"
#include "editor/report_quoting.h"
#include "editor/setting_table.h"

namespace editor {

namespace {

// Must equal the number of answers answersInFileOrder returns, since finishRecord walks both with
// one index.
constexpr std::size_t kRecordLines = 5;
constexpr std::string_view kTerminator = kEndOfRecords;

// What a line holds, for the messages.
std::string what(std::size_t index) {
  return index < kSettingCount ? std::string(kSettingTable[index].name) : std::string("answer");
}

// Values are quoted so that a report shows their control bytes instead of acting on them.
std::string quoted(std::string_view text) {
  return quotedValue(text);
}

ConfigProblem problemAt(std::size_t index, ProblemLevel level, std::string message) {
  return {static_cast<int>(index + 1), level, std::move(message)};
}

}  // namespace

ConfigStreamReader::ConfigStreamReader(ProblemSink sink) : sink_(std::move(sink)) {}

// A DOS reader ends a line at CR, at LF or at CR LF; only CR LF is what the door expects.
// A CR at the end of a piece waits for the next byte to tell which it was.
void ConfigStreamReader::feed(std::string_view bytes) {
  std::size_t start = 0;
  // Settles a CR left by an earlier piece: "ab" CR followed by a piece starting with LF makes one
  // CR LF line, and start skips that LF. An empty piece settles nothing, so the CR goes on
  // waiting.
  if (endsInCr_ && !bytes.empty()) {
    endsInCr_ = false;
    const bool crLf = bytes.front() == '\n';
    takeLine(partial_, crLf ? LineEnding::kCrLf : LineEnding::kCrOnly);
    partial_.clear();
    start = crLf ? 1 : 0;
  }
  while (start < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      partial_.append(bytes.substr(start));
      return;
    }
    // Whatever earlier pieces left of this line is already in partial_, so the line is whole after
    // this.
    partial_.append(bytes.substr(start, end - start));
    if (bytes[end] == '\n') {
      takeLine(partial_, LineEnding::kLfOnly);
      start = end + 1;
    } else if (end + 1 == bytes.size()) {
      // partial_ keeps its text here, because the line is taken only by the next feed or by
      // finish.
      endsInCr_ = true;
      return;
    } else if (bytes[end + 1] == '\n') {
      takeLine(partial_, LineEnding::kCrLf);
      start = end + 2;
    } else {
      takeLine(partial_, LineEnding::kCrOnly);
      start = end + 1;
    }
    // Only after takeLine, which was given a view of this very buffer.
    partial_.clear();
  }
}

// Callable only on an rvalue, as it moves the record out and leaves the reader used up.
ConfigRecord ConfigStreamReader::finish() && {
  // Tested before partial_, since a blank line ended by a lone CR has no text but still counts as
  // a line. With neither, the file ended cleanly after a line ending or was empty.
  if (endsInCr_) {
    takeLine(partial_, LineEnding::kCrOnly);
  } else if (!partial_.empty()) {
    takeLine(partial_, LineEnding::kNone);
  }
  switch (part_) {
    case Part::kSettings:
      error(lines_, "file ends after " + std::to_string(lines_) + " of the " +
                        std::to_string(kSettingCount) + " settings");
      break;
    case Part::kRecordStart:
      error(lines_, "file ends without the \"***\" line");
      break;
    case Part::kInRecord:
      // The held problems belong to earlier lines than the one reported below, so they go first.
      // The lines of the unfinished record are not stored.
      for (HeldLine& line : record_) {
        report(line.problems);
      }
      error(lines_, "option record " + std::to_string(records_) +
                        " is cut short: " + std::to_string(record_.size()) + " of its 5 lines");
      break;
    case Part::kAfterEnd:
      break;
  }
  return std::move(reading_);
}

// The byte checks come first, so a line's problems of form precede those of its value. A setting's
// are reported at once, an option line's travel with the line.
void ConfigStreamReader::takeLine(std::string_view text, LineEnding ending) {
  const std::size_t index = lines_++;
  std::vector<ConfigProblem> problems;
  checkLineBytes(index, text, ending, problems);
  switch (part_) {
    case Part::kSettings:
      report(problems);
      takeSetting(index, text);
      break;
    case Part::kRecordStart:
    case Part::kInRecord:
      takeOptionLine(index, text, std::move(problems));
      break;
    case Part::kAfterEnd:
      // In this part recordStart_ is the index of the terminator, so only the first line after it
      // gets this error, however many follow. Later lines still have their bytes checked.
      if (index == recordStart_ + 1) {
        problems.push_back(problemAt(index, ProblemLevel::kError, "text after the \"***\" line"));
      }
      report(problems);
      break;
  }
}

void ConfigStreamReader::checkLineBytes(std::size_t index, std::string_view text, LineEnding ending,
                                        std::vector<ConfigProblem>& problems) const {
  const auto lineError = [&](std::string message) {
    problems.push_back(problemAt(index, ProblemLevel::kError, std::move(message)));
  };
  switch (ending) {
    case LineEnding::kCrLf:
      break;
    case LineEnding::kCrOnly:
      lineError("line ends in CR without LF");
      break;
    case LineEnding::kLfOnly:
      lineError("line ends in LF without CR");
      break;
    case LineEnding::kNone:
      lineError("last line is not ended by CR LF");
      break;
  }
  // These checks are independent of the ending and of each other, so one line can bring several
  // problems.
  if (text.find('\0') != std::string_view::npos) {
    lineError("byte 0 in the line");
  }
  if (text.find('\x1A') != std::string_view::npos) {
    lineError("byte 26 in the line, which DOS reads as the end of the file");
  }
  if (std::optional<std::string> control = controlCharacterWarning(text)) {
    problems.push_back(problemAt(index, ProblemLevel::kWarning, std::move(*control)));
  }
}

// The part guarantees an index below kSettingCount. The value is stored before any check, because
// the checks read it back through setting().
void ConfigStreamReader::takeSetting(std::size_t index, std::string_view text) {
  reading_.*kSettingTable[index].value = text;
  // A rate's divisor is checked once both lines are in.
  for (const SettingRow& row : kSettingTable) {
    if (row.divisorLine != 0 &&
        static_cast<std::size_t>(std::max(row.line, row.divisorLine)) == index + 1) {
      checkDivisor(static_cast<std::size_t>(row.line - 1),
                   static_cast<std::size_t>(row.divisorLine - 1));
    }
  }
  checkSetting(index);
  if (index + 1 == kSettingCount) {
    part_ = Part::kRecordStart;
  }
}

void ConfigStreamReader::takeOptionLine(std::size_t index, std::string_view text,
                                        std::vector<ConfigProblem> problems) {
  if (part_ == Part::kRecordStart) {
    // Compared only where a record would start, and exactly: inside a record "***" is an ordinary
    // answer, and "*** " with a space begins a new record.
    if (text == kTerminator) {
      report(problems);
      recordStart_ = index;
      part_ = Part::kAfterEnd;
      return;
    }
    ++records_;
    recordStart_ = index;
    part_ = Part::kInRecord;
  }
  record_.push_back({std::string(text), std::move(problems)});
  if (record_.size() == kRecordLines) {
    finishRecord();
  }
}

void ConfigStreamReader::finishRecord() {
  for (std::size_t i = 0; i < kRecordLines; ++i) {
    std::vector<ConfigProblem>& problems = record_[i].problems;
    // Equality, not greater-than, so the error appears once, at the first line of the eleventh
    // record. Later records have only their lines checked.
    if (i == 0 && records_ == kMaxMenuOptions + 1) {
      problems.push_back(
          problemAt(recordStart_, ProblemLevel::kError, "more than 10 option records"));
    }
    checkLength(recordStart_ + i, record_[i].text, console::kLineInputLimit, problems);
    report(problems);
  }
  // Records past the tenth are dropped, which also keeps the index inside the array. The count
  // therefore stays at 10 when a file holds 12 records.
  if (records_ <= kMaxMenuOptions) {
    const auto answers =
        answersInFileOrder(reading_.menuOptions[static_cast<std::size_t>(records_)]);
    for (std::size_t i = 0; i < kRecordLines; ++i) {
      *answers[i] = std::move(record_[i].text);
    }
    reading_.menuOptionCount = static_cast<std::int16_t>(records_);
    reading_.menuCountText = std::to_string(records_);
  }
  // The next line must find an empty record, or the five-line count would be wrong.
  record_.clear();
  part_ = Part::kRecordStart;
}

// Empties the list as its messages are moved out, so the same problems cannot be reported twice.
void ConfigStreamReader::report(std::vector<ConfigProblem>& problems) {
  for (ConfigProblem& problem : problems) {
    sink_(std::move(problem));
  }
  problems.clear();
}

void ConfigStreamReader::error(std::size_t index, std::string message) {
  sink_(problemAt(index, ProblemLevel::kError, std::move(message)));
}

void ConfigStreamReader::warning(std::size_t index, std::string message) {
  sink_(problemAt(index, ProblemLevel::kWarning, std::move(message)));
}

const std::string& ConfigStreamReader::setting(std::size_t index) const {
  return reading_.*kSettingTable[index].value;
}

// The rules its editor follows: the ending it appends and counts in the length, the
// form of a state code or flag. An empty value is what the editors save for an item
// never visited, so it is no warning.
void ConfigStreamReader::checkSetting(std::size_t index) {
  const SettingRow& row = kSettingTable[index];
  const std::optional<char> ending = endingCharacter(row.ending);
  if (ending) {
    checkEnding(index, *ending);
  }
  switch (row.form) {
    case Form::kText: {
      std::vector<ConfigProblem> problems;
      // The ending character is allowed on top of the row's length: with a length of 30 and an
      // ending, 31 characters pass and 32 bring a warning.
      checkLength(index, setting(index), row.length + (ending ? 1 : 0), problems);
      report(problems);
      break;
    }
    case Form::kStateCode:
      checkStateCode(index, row.length);
      break;
    case Form::kFlag:
      checkFlag(index);
      break;
    case Form::kDivisor:
      // Judged in takeSetting, together with its rate.
      break;
  }
}

void ConfigStreamReader::checkEnding(std::size_t index, char ending) {
  const std::string_view value = setting(index);
  if (!value.empty() && value.back() != ending) {
    warning(index, what(index) + " " + quoted(value) + " does not end in \"" + ending + "\"");
  }
}

// The rate's length gives the divisor (divisorFor).
void ConfigStreamReader::checkDivisor(std::size_t rateIndex, std::size_t divisorIndex) {
  const std::string_view rate = setting(rateIndex);
  const std::string_view divisor = setting(divisorIndex);
  const std::string rateLine = std::to_string(rateIndex + 1);
  const std::optional<std::string_view> expected = divisorFor(rate);
  // Tested first, so the result of divisorFor plays no part for an empty rate. Rate and divisor
  // both empty is no contradiction and passes silently.
  if (rate.empty()) {
    if (!divisor.empty()) {
      warning(divisorIndex, "divisor " + quoted(divisor) + " without a rate on line " + rateLine);
    }
  } else if (!expected) {
    warning(divisorIndex, "no divisor goes with the " + std::to_string(rate.size()) +
                              "-character rate on line " + rateLine + " (a rate of " +
                              divisorRule() + ")");
  } else if (divisor != *expected) {
    warning(divisorIndex, "divisor " + quoted(divisor) + " does not go with the rate " +
                              quoted(rate) + " on line " + rateLine + ", which takes " +
                              quoted(*expected));
  }
}

void ConfigStreamReader::checkStateCode(std::size_t index, std::size_t longest) {
  const std::string_view value = setting(index);
  // Only too long a value is warned about; a shorter or empty one passes.
  if (value.size() > longest) {
    warning(index, what(index) + " " + quoted(value) + " is longer than " +
                       std::to_string(longest) + " characters");
  }
}

void ConfigStreamReader::checkFlag(std::size_t index) {
  const std::string_view value = setting(index);
  if (value.empty()) {
    return;
  }
  // "Yes" stops here with its three characters, so the next test looks at a single character.
  if (value.size() != 1) {
    warning(index, "flag " + quoted(value) + " is not one character");
  } else if (std::string_view("YNyn").find(value.front()) == std::string_view::npos) {
    warning(index, "flag " + quoted(value) + " is not Y, N, y or n");
  }
}

void ConfigStreamReader::checkLength(std::size_t index, std::string_view value, std::size_t longest,
                                     std::vector<ConfigProblem>& problems) const {
  if (value.size() > longest) {
    problems.push_back(problemAt(index, ProblemLevel::kWarning,
                                 what(index) + " of " + std::to_string(value.size()) +
                                     " characters; its editor gives at most " +
                                     std::to_string(longest)));
  }
}

bool ConfigReading::hasErrors() const {
  return std::any_of(problems.begin(), problems.end(), [](const ConfigProblem& problem) {
    return problem.level == ProblemLevel::kError;
  });
}

// The sink writes into reading.problems, so that object must outlive the reader. finish may still
// add problems, and only then is the record put beside them.
ConfigReading readConfig(std::string_view bytes) {
  ConfigReading reading;
  ConfigStreamReader reader(
      [&reading](ConfigProblem problem) { reading.problems.push_back(std::move(problem)); });
  reader.feed(bytes);
  reading.record = std::move(reader).finish();
  return reading;
}

}  // namespace editor
