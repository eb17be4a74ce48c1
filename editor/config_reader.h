// Reads credit.cnf back into a record, as the order door reads it: sixteen setting
// lines, option records of five lines, "***". Every problem is reported with its line:
// errors where the door could not read the file as written, warnings where a value is
// one the editors would never have produced or one that contradicts their help texts.
#pragma once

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

// The file's bytes as they are on disk.
ConfigReading readConfig(std::string_view bytes);

}  // namespace editor
