// Arbitrary bytes as credit.cnf: no crash or sanitizer report, the problems in line
// order on lines the file has (or the one after its last), a file without errors read
// exactly (its record written out again gives the same bytes), and a report of one line
// per problem, without a control byte, in every character set; the input's start shown
// as a file's name, likewise. Inputs run beyond the
// largest file --check reads: tools/run-fuzzers allows them, and an input whose first
// byte is 0 stands for its rest repeated past that limit, so that every run reaches
// the limit from small inputs. The reader never sees more than the limit, so the
// target stops there too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/base/output_modes.h"
#include "console/base/utf8.h"
#include "editor/config_check.h"
#include "editor/config_reader.h"
#include "editor/report_quoting.h"
#include "editor/setting_table.h"

namespace {

// The most of an input that is also shown as a file's name (a path's longest on Linux).
constexpr std::size_t kLongestName = 4096;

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

// UTF-8 throughout, without a C1 control (U+0080-U+009F, CSI among them).
bool isUtf8WithoutC1(std::string_view text) {
  while (!text.empty()) {
    if (static_cast<unsigned char>(text.front()) < 0x80) {
      text.remove_prefix(1);
      continue;
    }
    const console::Utf8Step step = console::decodeUtf8(text);
    if (!step.character || *step.character < 0xA0) {
      return false;
    }
    text.remove_prefix(step.length);
  }
  return true;
}

// A text of a report for a terminal of charset: it acts on no terminal.
void checkShown(std::string_view text, console::Charset charset) {
  if (std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < ' ' && c != '\n') || byte == 0x7F;
      })) {
    broken("a control byte in the report");
  }
  if (charset == console::Charset::kUtf8 && !isUtf8WithoutC1(text)) {
    broken("invalid UTF-8 or a C1 control in a UTF-8 report");
  }
  // Latin-1's C1 controls (0x80-0x9F, CSI among them) are controls too.
  if (charset == console::Charset::kLatin1 && std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 && byte < 0xA0;
      })) {
    broken("a C1 control byte in a Latin-1 report");
  }
  if (charset == console::Charset::kAscii && std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80;
      })) {
    broken("a byte beyond ASCII in an ASCII report");
  }
}

// Each problem one line that starts with the file's name and acts on no terminal; the
// input's bytes as a file's name, too.
void checkReport(const std::vector<editor::ConfigProblem>& problems, std::string_view name) {
  for (const console::Charset charset : {console::Charset::kUtf8, console::Charset::kCp437,
                                         console::Charset::kLatin1, console::Charset::kAscii}) {
    const std::string report = editor::formatProblems("credit.cnf", problems, charset);
    if (std::count(report.begin(), report.end(), '\n') !=
        static_cast<std::ptrdiff_t>(problems.size())) {
      broken("a problem takes other than one line of the report");
    }
    checkShown(report, charset);
    const std::string shownName = editor::shownFileName(name, charset);
    if (shownName.find('\n') != std::string::npos) {
      broken("a file's name takes more than one line");
    }
    checkShown(shownName, charset);
  }
}

// The file an input stands for: itself, or (first byte 0) its rest repeated until the
// file is one byte longer than the limit.
std::string fileOf(std::string_view input) {
  constexpr char kPastTheLimit = '\0';
  if (input.empty() || input.front() != kPastTheLimit || input.size() == 1) {
    return std::string(input);
  }
  const std::string_view unit = input.substr(1);
  std::string file;
  file.reserve(editor::kLargestConfigFile + unit.size());
  while (file.size() <= editor::kLargestConfigFile) {
    file += unit;
  }
  file.resize(editor::kLargestConfigFile + 1);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = fileOf(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string_view bytes =
      std::string_view(file).substr(0, std::min(file.size(), editor::kLargestConfigFile));
  const editor::ConfigReading reading = editor::readConfig(bytes);
  checkReport(reading.problems, bytes.substr(0, kLongestName));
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
