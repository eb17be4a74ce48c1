// Arbitrary bytes as credit.cnf: no crash or sanitizer report, the problems in line
// order on lines the file has (or the one after its last), and a file without errors
// read exactly: its record written out again gives the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "editor/config_reader.h"
#include "editor/setting_table.h"

namespace {

// The file a record makes, line for line as the writer writes it.
std::string written(const editor::ConfigRecord& record) {
  std::string text;
  for (const editor::SettingRow& setting : editor::kSettingTable) {
    text += record.*setting.value + "\r\n";
  }
  for (int slot = 1; slot <= editor::optionsTaken(record); ++slot) {
    for (const std::string* answer :
         editor::answersInFileOrder(record.menuOptions[static_cast<std::size_t>(slot)])) {
      text += *answer + "\r\n";
    }
  }
  return text + "***\r\n";
}

[[noreturn]] void broken(const char* rule) {
  std::cerr << rule << '\n';
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const editor::ConfigReading reading = editor::readConfig(bytes);
  // At most one line per CR or LF, one more without a line end, and the one after.
  const auto lastLine =
      static_cast<int>(std::count_if(bytes.begin(), bytes.end(),
                                     [](char c) { return c == '\r' || c == '\n'; })) +
      2;
  if (!std::is_sorted(reading.problems.begin(), reading.problems.end(),
                      [](const auto& a, const auto& b) { return a.line < b.line; })) {
    broken("the problems are not in line order");
  }
  for (const editor::ConfigProblem& problem : reading.problems) {
    if (problem.line < 1 || problem.line > lastLine || problem.message.empty()) {
      broken("a problem outside the file's lines, or without a message");
    }
  }
  if (!reading.hasErrors() && written(reading.record) != bytes) {
    broken("a file without errors was not read exactly");
  }
  return 0;
}
