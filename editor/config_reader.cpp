#include "editor/config_reader.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "console/screen/line_input.h"
#include "editor/control_characters.h"
#include "editor/report_quoting.h"
#include "editor/setting_table.h"

namespace editor {

namespace {

constexpr std::size_t kRecordLines = 5;
constexpr std::string_view kTerminator = kEndOfRecords;

enum class LineEnding { kCrLf, kCrOnly, kLfOnly, kNone };

struct Line {
  std::string_view text;
  LineEnding ending = LineEnding::kCrLf;
};

// A DOS reader ends a line at CR, at LF or at CR LF; only CR LF is what the door expects.
std::vector<Line> splitLines(std::string_view bytes) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back({bytes.substr(start), LineEnding::kNone});
      break;
    }
    const std::string_view text = bytes.substr(start, end - start);
    if (bytes[end] == '\n') {
      lines.push_back({text, LineEnding::kLfOnly});
      start = end + 1;
    } else if (end + 1 < bytes.size() && bytes[end + 1] == '\n') {
      lines.push_back({text, LineEnding::kCrLf});
      start = end + 2;
    } else {
      lines.push_back({text, LineEnding::kCrOnly});
      start = end + 1;
    }
  }
  return lines;
}

// What a line holds, for the messages.
std::string what(std::size_t index) {
  return index < kSettingCount ? std::string(kSettingTable[index].name) : std::string("answer");
}

// Values are quoted so that a report shows their control bytes instead of acting on them.
std::string quoted(std::string_view text) {
  return quotedValue(text);
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : lines_(splitLines(bytes)) {}

  ConfigReading read() &&;

 private:
  void error(std::size_t index, std::string message) {
    reading_.problems.push_back(
        {static_cast<int>(index + 1), ProblemLevel::kError, std::move(message)});
  }
  void warning(std::size_t index, std::string message) {
    reading_.problems.push_back(
        {static_cast<int>(index + 1), ProblemLevel::kWarning, std::move(message)});
  }

  void checkLineBytes(std::size_t index);
  void readSettings();
  void readOptions();
  void checkSettings();
  void checkSetting(const SettingRow& row);
  void checkEnding(std::size_t index, char ending);
  void checkDivisor(std::size_t rateIndex, std::size_t divisorIndex);
  void checkStateCode(std::size_t index, std::size_t longest);
  void checkFlag(std::size_t index);
  void checkLength(std::size_t index, std::size_t longest);
  [[nodiscard]] std::string_view setting(std::size_t index) const {
    return index < lines_.size() ? lines_[index].text : std::string_view{};
  }

  std::vector<Line> lines_;
  ConfigReading reading_;
};

ConfigReading Reader::read() && {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    checkLineBytes(i);
  }
  readSettings();
  checkSettings();
  if (lines_.size() >= kSettingCount) {
    readOptions();
  }
  std::stable_sort(reading_.problems.begin(), reading_.problems.end(),
                   [](const ConfigProblem& a, const ConfigProblem& b) { return a.line < b.line; });
  return std::move(reading_);
}

void Reader::checkLineBytes(std::size_t index) {
  const Line& line = lines_[index];
  switch (line.ending) {
    case LineEnding::kCrLf:
      break;
    case LineEnding::kCrOnly:
      error(index, "line ends in CR without LF");
      break;
    case LineEnding::kLfOnly:
      error(index, "line ends in LF without CR");
      break;
    case LineEnding::kNone:
      error(index, "last line is not ended by CR LF");
      break;
  }
  if (line.text.find('\0') != std::string_view::npos) {
    error(index, "byte 0 in the line");
  }
  if (line.text.find('\x1A') != std::string_view::npos) {
    error(index, "byte 26 in the line, which DOS reads as the end of the file");
  }
  if (std::optional<std::string> control = controlCharacterWarning(line.text)) {
    warning(index, std::move(*control));
  }
}

void Reader::readSettings() {
  for (std::size_t i = 0; i < kSettingCount && i < lines_.size(); ++i) {
    reading_.record.*kSettingTable[i].value = lines_[i].text;
  }
  if (lines_.size() < kSettingCount) {
    error(lines_.size(), "file ends after " + std::to_string(lines_.size()) + " of the " +
                             std::to_string(kSettingCount) + " settings");
  }
}

void Reader::readOptions() {
  ConfigRecord& record = reading_.record;
  int records = 0;
  std::size_t index = kSettingCount;
  for (;;) {
    if (index == lines_.size()) {
      error(index, "file ends without the \"***\" line");
      return;
    }
    if (lines_[index].text == kTerminator) {
      if (index + 1 < lines_.size()) {
        error(index + 1, "text after the \"***\" line");
      }
      return;
    }
    ++records;
    if (index + kRecordLines > lines_.size()) {
      error(lines_.size(), "option record " + std::to_string(records) + " is cut short: " +
                               std::to_string(lines_.size() - index) + " of its 5 lines");
      return;
    }
    if (records == kMaxMenuOptions + 1) {
      error(index, "more than 10 option records");
    }
    for (std::size_t i = index; i < index + kRecordLines; ++i) {
      checkLength(i, console::kLineInputLimit);
    }
    if (records <= kMaxMenuOptions) {
      const auto answers =
          answersInFileOrder(record.menuOptions[static_cast<std::size_t>(records)]);
      for (std::size_t i = 0; i < kRecordLines; ++i) {
        *answers[i] = lines_[index + i].text;
      }
      record.menuOptionCount = static_cast<std::int16_t>(records);
      record.menuCountText = std::to_string(records);
    }
    index += kRecordLines;
  }
}

void Reader::checkSettings() {
  for (const SettingRow& row : kSettingTable) {
    checkSetting(row);
  }
}

// The rules its editor follows: the ending it appends and counts in the length, the
// form of a state code or flag, the divisor that goes with a rate. An empty value is what
// the editors save for an item never visited, so it is no warning.
void Reader::checkSetting(const SettingRow& row) {
  const auto index = static_cast<std::size_t>(row.line - 1);
  const std::optional<char> ending = endingCharacter(row.ending);
  if (ending) {
    checkEnding(index, *ending);
  }
  switch (row.form) {
    case Form::kText:
      checkLength(index, row.length + (ending ? 1 : 0));
      break;
    case Form::kStateCode:
      checkStateCode(index, row.length);
      break;
    case Form::kFlag:
      checkFlag(index);
      break;
    case Form::kDivisor:
      break;
  }
  if (row.divisorLine != 0) {
    checkDivisor(index, static_cast<std::size_t>(row.divisorLine - 1));
  }
}

void Reader::checkEnding(std::size_t index, char ending) {
  const std::string_view value = setting(index);
  if (!value.empty() && value.back() != ending) {
    warning(index, what(index) + " " + quoted(value) + " does not end in \"" + ending + "\"");
  }
}

// The rate's length gives the divisor (divisorFor).
void Reader::checkDivisor(std::size_t rateIndex, std::size_t divisorIndex) {
  if (divisorIndex >= lines_.size()) {
    return;
  }
  const std::string_view rate = setting(rateIndex);
  const std::string_view divisor = setting(divisorIndex);
  const std::string rateLine = std::to_string(rateIndex + 1);
  const std::optional<std::string_view> expected = divisorFor(rate);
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

void Reader::checkStateCode(std::size_t index, std::size_t longest) {
  const std::string_view value = setting(index);
  if (value.size() > longest) {
    warning(index, what(index) + " " + quoted(value) + " is longer than " +
                       std::to_string(longest) + " characters");
  }
}

void Reader::checkFlag(std::size_t index) {
  if (index >= lines_.size()) {
    return;
  }
  const std::string_view value = setting(index);
  if (value.empty()) {
    return;
  }
  if (value.size() != 1) {
    warning(index, "flag " + quoted(value) + " is not one character");
  } else if (std::string_view("YNyn").find(value.front()) == std::string_view::npos) {
    warning(index, "flag " + quoted(value) + " is not Y, N, y or n");
  }
}

void Reader::checkLength(std::size_t index, std::size_t longest) {
  const std::string_view value = setting(index);
  if (value.size() > longest) {
    warning(index, what(index) + " of " + std::to_string(value.size()) +
                       " characters; its editor gives at most " + std::to_string(longest));
  }
}

}  // namespace

bool ConfigReading::hasErrors() const {
  return std::any_of(problems.begin(), problems.end(), [](const ConfigProblem& problem) {
    return problem.level == ProblemLevel::kError;
  });
}

ConfigReading readConfig(std::string_view bytes) {
  return Reader(bytes).read();
}

}  // namespace editor
