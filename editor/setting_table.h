// The sixteen settings of credit.cnf, one row each: its line in the file, the main-menu
// item that edits it, what its editor takes and appends, and what the reader checks.
// The editors, the reader (and so --check), the writer and the main screen all read
// this table; a new setting is a row, its member of ConfigRecord and its help text.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "editor/config_record.h"

namespace editor {

inline constexpr std::size_t kSettingCount = 16;

// Items 1 to 14 of the main menu edit settings, in the order of the file.
inline constexpr int kFirstSettingItem = 1;
inline constexpr int kLastSettingItem = 14;
// The item of a value that no editor asks for: a rate's divisor is derived from the rate.
inline constexpr int kNoItem = 0;

// An empty required answer is refused with "This MUST be Answered".
enum class Answer { kOptional, kRequired };

// What the editor appends when the field is left without it.
enum class Ending {
  kNone,
  kDirectory,  // "\", and the field shows the value again
  kColon,      // ":"
};

// What the reader checks of a value beyond its being required and its ending.
enum class Form {
  kText,       // at most its length, and its ending
  kStateCode,  // the same, reported as a state code
  kFlag,       // one of Y, N, y and n
  kDivisor,    // follows the rate whose row names this line as its divisor
};

struct SettingRow {
  int line = 0;  // 1-based line of credit.cnf
  int item = kNoItem;
  std::string_view name{};   // in the reader's messages
  std::string_view label{};  // on the main screen
  std::string ConfigRecord::*value = nullptr;
  std::size_t length = 0;  // the longest answer the field takes
  Answer answer = Answer::kOptional;
  Ending ending = Ending::kNone;
  Form form = Form::kText;
  int divisorLine = 0;  // for a rate: the line of the divisor derived from it
  // Lines of the help box, shown when the field opens; none leaves the box as it is.
  std::span<const std::string_view> help{};
};

// In file order: row i is line i + 1.
extern const std::array<SettingRow, kSettingCount> kSettingTable;

// The row of a setting item (kFirstSettingItem to kLastSettingItem), and of a line (1
// to kSettingCount).
const SettingRow& settingOfItem(int item);
const SettingRow& settingOfLine(int line);

// The character an ending appends; none for Ending::kNone.
std::optional<char> endingCharacter(Ending ending);

// The rate's digits over the divisor give the rate as a fraction: a rate of 1 to 3
// characters takes 100, 1000 or 10000; any other length takes none.
std::optional<std::string_view> divisorFor(std::string_view rate);
// "1 to 3 digits takes 100, 1000 or 10000", for the reader's message.
std::string divisorRule();

}  // namespace editor
