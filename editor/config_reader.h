// Reads credit.cnf back into a record, as the order door reads it: sixteen setting
// lines, option records of five lines, "***". Every problem is reported with its line:
// errors where the door could not read the file as written, warnings where a value is
// one the editors would never have produced or one that contradicts their help texts.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/config_record.h"

namespace editor {

enum class ProblemLevel { kError, kWarning };

struct ConfigProblem {
  int line = 0;  // 1-based; one past the last line for a file that ends too soon
  ProblemLevel level = ProblemLevel::kError;
  std::string message;

  bool operator==(const ConfigProblem&) const = default;
};

struct ConfigReading {
  // As much of the file as could be read; exact only when there are no errors.
  ConfigRecord record;
  // In line order.
  std::vector<ConfigProblem> problems;

  [[nodiscard]] bool hasErrors() const;
};

// Where a reading's problems go, one at a time and in line order.
using ProblemSink = std::function<void(ConfigProblem)>;

// The file's bytes in pieces of any size, as they arrive: each problem goes to the sink
// as soon as the lines it is about have been read (an option record's once its five
// lines are in), so a report can be written while the file is still being read and
// nothing grows with the number of problems.
class ConfigStreamReader {
 public:
  explicit ConfigStreamReader(ProblemSink sink);

  void feed(std::string_view bytes);
  // The problems of the file's end; the record as far as it could be read.
  ConfigRecord finish() &&;

 private:
  enum class LineEnding { kCrLf, kCrOnly, kLfOnly, kNone };
  enum class Part { kSettings, kRecordStart, kInRecord, kAfterEnd };

  // A line of the option record being read, with the problems of its bytes held back
  // until the record is whole.
  struct HeldLine {
    std::string text;
    std::vector<ConfigProblem> problems;
  };

  void takeLine(std::string_view text, LineEnding ending);
  void checkLineBytes(std::size_t index, std::string_view text, LineEnding ending,
                      std::vector<ConfigProblem>& problems) const;
  void takeSetting(std::size_t index, std::string_view text);
  void takeOptionLine(std::size_t index, std::string_view text,
                      std::vector<ConfigProblem> problems);
  void finishRecord();
  void report(std::vector<ConfigProblem>& problems);
  void error(std::size_t index, std::string message);
  void warning(std::size_t index, std::string message);
  void checkSetting(std::size_t index);
  void checkEnding(std::size_t index, char ending);
  void checkDivisor(std::size_t rateIndex, std::size_t divisorIndex);
  void checkStateCode(std::size_t index, std::size_t longest);
  void checkFlag(std::size_t index);
  void checkLength(std::size_t index, std::string_view value, std::size_t longest,
                   std::vector<ConfigProblem>& problems) const;
  [[nodiscard]] const std::string& setting(std::size_t index) const;

  ProblemSink sink_;
  std::string partial_;  // the line being read, up to the end of the last piece
  bool endsInCr_ = false;
  std::size_t lines_ = 0;
  Part part_ = Part::kSettings;
  int records_ = 0;
  std::size_t recordStart_ = 0;
  std::vector<HeldLine> record_;
  ConfigRecord reading_;
};

// The file's bytes as they are on disk.
ConfigReading readConfig(std::string_view bytes);

}  // namespace editor
