/*
 * Runs one round of work on the menu options: list them, read a number, then remove that option or
 * ask for its fields again. Options occupy slots from 1 upward, and optionsTaken is the shared
 * upper bound for listing, checking the answer and removing. With no options, or on Enter alone,
 * control passes to addMenuOption and nothing more is done here. Every other path ends by painting
 * the main screen again.
 */
#include "editor/work_on_options.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen/line_input.h"
#include "editor/add_menu_option.h"
#include "editor/main_screen.h"

namespace editor {

namespace {

using console::LineEnd;

// Rows stay on the screen: a long answer is cut, not wrapped.
constexpr std::size_t kListingWidth = 79;

// Builds the full line whatever its length; listOptions cuts it. With the screen path last, an
// overlong line loses the end of the path first.
std::string listingLine(const MenuOption& option) {
  std::string line = " Key: " + option.key + "  Level: " + option.securityLevel +
                     "  Days: " + option.lengthDays + "  Cost: " + option.cost +
                     "  Screen: " + option.screenPath;
  return line;
}

void listOptions(console::Console& console, const ConfigRecord& record) {
  console.locate(2, 3);
  console.printText(std::string(kOptionCountLabel) + record.menuCountText, LineEnd::kYes);
  console.printText("", LineEnd::kYes);
  for (int number = 1; number <= optionsTaken(record); ++number) {
    // One-digit numbers get a leading space so that 9 lines up with 10.
    const std::string line = (number < 10 ? " " : "") + std::to_string(number) + " " +
                             listingLine(record.menuOptions[static_cast<std::size_t>(number)]);
    console.printGlyphs(std::string_view(line).substr(0, kListingWidth), LineEnd::kYes);
  }
  console.printText("", LineEnd::kYes);
}

// The option number typed, as plain digits of a loaded option; nothing otherwise.
std::optional<int> chosenOption(const std::string& answer, const ConfigRecord& record) {
  // These tests keep std::stoi from throwing: at least one character, digits only, and at most two
  // of them. The empty check is needed because all_of is true for an empty string. "07" passes and
  // means 7, while "+3" does not.
  if (answer.empty() || answer.size() > 2 ||
      !std::all_of(answer.begin(), answer.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int number = std::stoi(answer);
  // "0" and "00" are all digits but name no option, so they are refused here.
  if (number < 1 || number > optionsTaken(record)) {
    return std::nullopt;
  }
  return number;
}

// The options after it move up one number; the count follows what the file will hold.
void removeOption(ConfigRecord& record, int number) {
  const int last = optionsTaken(record);
  auto& slots = record.menuOptions;
  // Moves the removed option to the end and the later ones down a slot. With four options and
  // number 2, slots 1 2 3 4 become 1 3 4 2, and the last slot is then cleared. Removing the last
  // option rotates nothing.
  std::rotate(slots.begin() + number, slots.begin() + number + 1, slots.begin() + last + 1);
  slots[static_cast<std::size_t>(last)] = MenuOption{};
  record.menuOptionCount = static_cast<std::int16_t>(last - 1);
  // Removing the only option leaves the text empty rather than "0", while the numeric count
  // becomes 0.
  record.menuCountText = last > 1 ? std::to_string(last - 1) : std::string{};
}

bool removalAsked(const std::string& answer) {
  return answer == "R" || answer == "r";
}

}  // namespace

void workOnMenuOptions(console::Console& console, ConfigRecord& record) {
  if (optionsTaken(record) == 0) {
    addMenuOption(console, record, Opening::kExistingFile);
    return;
  }
  paintDialogueBackdrop(console);
  listOptions(console, record);
  console.printText("Which Option # Will You Change or Remove (Enter Adds One) ?", LineEnd::kYes);
  const std::string answer = console::lineInput(console, ":> ");
  if (answer.empty()) {
    addMenuOption(console, record, Opening::kExistingFile);
    return;
  }
  const std::optional<int> number = chosenOption(answer, record);
  if (!number) {
    // A wrong number is not asked for again; the beep is followed by the main screen.
    console.beep();
  } else if (removalAsked(console::lineInput(console, "Change or Remove This Option (C/r)? "))) {
    removeOption(record, *number);
  } else {
    paintDialogueBackdrop(console);
    askOption(console, *number, record.menuOptions[static_cast<std::size_t>(*number)]);
  }
  returnToMainScreen(console, record, Opening::kExistingFile);
}

}  // namespace editor
