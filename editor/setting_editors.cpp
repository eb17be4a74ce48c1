/*
 * Shows the settings beside their labels and lets one be typed anew. An edit goes from the help
 * text through getField into the record, and only then are an ending added and a dependent divisor
 * derived.
 */
#include "editor/setting_editors.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "editor/get_field.h"
#include "editor/main_screen.h"
#include "editor/setting_table.h"

namespace editor {

namespace {

using console::LineEnd;

constexpr int kFieldColumn = 38;

// With the ending '\', "C:\INV" gains one and "C:\INV\" stays as it is; an empty value becomes the
// ending alone.
void appendIfMissing(std::string& value, char ending) {
  if (value.empty() || value.back() != ending) {
    value.push_back(ending);
  }
}

// A rate no divisor goes with leaves the divisor as it was.
void setDivisor(const std::string& rate, std::string& divisor) {
  if (const std::optional<std::string_view> derived = divisorFor(rate)) {
    divisor = *derived;
  }
}

}  // namespace

void showSettingValues(console::Console& console, const ConfigRecord& record) {
  // Forty characters and an added ending reach column 78, as the directory ending does.
  constexpr std::size_t kLongestShown = 41;
  console.setColor(console::kLightGrey, console::kBlack);
  for (int item = kFirstSettingItem; item <= kLastSettingItem; ++item) {
    const std::string& value = record.*settingOfItem(item).value;
    console.locate(itemRow(item), kFieldColumn);
    console.printGlyphs(std::string_view(value).substr(0, kLongestShown), LineEnd::kNo);
  }
}

void editSetting(int item, console::Console& console, ConfigRecord& record, Opening opening) {
  const SettingRow& setting = settingOfItem(item);
  const int row = itemRow(item);
  // A reference into the record, so each try is stored at once, even an empty one that is then
  // refused.
  std::string& value = record.*setting.value;
  for (;;) {
    if (!setting.help.empty()) {
      showHelp(console, setting.help);
    }
    // With a new file the field opens empty even if the item was answered before, so Enter alone
    // clears an optional setting.
    const std::string offered = opening == Opening::kExistingFile ? value : std::string{};
    value = getField(console, row, kFieldColumn, static_cast<int>(setting.length), offered);
    if (setting.answer == Answer::kOptional || !value.empty()) {
      break;
    }
    console.beep();
    console.locate(row, kFieldColumn);
    console.printText("This MUST be Answered", LineEnd::kYes);
  }
  if (const std::optional<char> ending = endingCharacter(setting.ending)) {
    appendIfMissing(value, *ending);
  }
  // The field shows only what was typed, so an added directory ending needs the value printed
  // again.
  if (setting.ending == Ending::kDirectory) {
    console.locate(row, kFieldColumn);
    console.printGlyphs(value, LineEnd::kYes);
  }
  if (setting.divisorLine != 0) {
    setDivisor(value, record.*settingOfLine(setting.divisorLine).value);
  }
}

}  // namespace editor
