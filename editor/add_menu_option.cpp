#include "editor/add_menu_option.h"

#include <array>
#include <limits>
#include <string>
#include <string_view>

#include "console/screen/line_input.h"
#include "editor/main_screen.h"
#include "editor/setting_editors.h"

namespace editor {

namespace {

using console::LineEnd;

// In the order of answersInFileOrder.
constexpr std::array<std::string_view, 5> kQuestions = {
    "Which Keyboard Key Will Choose This Option ? ",
    "What is the FULL path and FILENAME of This options Display Screen ? ",
    "What Security Level Will be Given to This Menu Option ?",
    "What is the Length (In Days), Of this Option?",
    "What is the cost of this option (No $ signs)",
};

// Every entry from the main menu counts, refused ones too; the count is held at its
// top rather than wrapping round into the range of real options.
void countEntry(ConfigRecord& record) {
  if (record.menuOptionCount < std::numeric_limits<std::int16_t>::max()) {
    ++record.menuOptionCount;
  }
  if (record.menuOptionCount >= 1 && record.menuOptionCount <= kMaxMenuOptions) {
    record.menuCountText = std::to_string(record.menuOptionCount);
  }
}

void showHeading(console::Console& console, int number) {
  console.locate(2, 3);
  console.printText("Menu Option #: ", LineEnd::kNo);
  console.printInteger(number, LineEnd::kYes);
  console.printText("", LineEnd::kYes);
}

// A key of "***" would read as the end of the records, and the door would lose this
// option and every one after it: it is refused with a beep and asked again.
std::string askKey(console::Console& console, const std::string& offered) {
  for (;;) {
    std::string key = console::lineInput(console, ":> ", offered);
    if (key != kEndOfRecords) {
      return key;
    }
    console.beep();
    console.printText("", LineEnd::kYes);
  }
}

void askQuestions(console::Console& console, MenuOption& option, const MenuOption& offered) {
  const auto answers = answersInFileOrder(option);
  const auto offeredAnswers = answersInFileOrder(offered);
  for (std::size_t i = 0; i < kQuestions.size(); ++i) {
    console.printText(kQuestions[i], LineEnd::kYes);
    *answers[i] = answers[i] == &option.key
                      ? askKey(console, *offeredAnswers[i])
                      : console::lineInput(console, ":> ", *offeredAnswers[i]);
    console.printText("", LineEnd::kYes);
  }
}

bool rejected(const std::string& answer) {
  return answer == "N" || answer == "n";
}

}  // namespace

void paintDialogueBackdrop(console::Console& console) {
  console.setColor(console::kBlue, console::kBlack);
  console.clearScreen();
  drawBackdrop(console);
}

void returnToMainScreen(console::Console& console, const ConfigRecord& record, Opening opening) {
  console.setColor(console::kLightGrey, console::kBlack);
  console.clearScreen();
  drawMainScreen(console, record.menuCountText);
  if (opening == Opening::kExistingFile) {
    showSettingValues(console, record);
  }
}

void askOption(console::Console& console, int number, MenuOption& option) {
  const MenuOption before = option;
  for (;;) {
    showHeading(console, number);
    askQuestions(console, option, before);
    if (!rejected(console::lineInput(console, "Are These Options Correct (Y/n)? "))) {
      return;
    }
    paintDialogueBackdrop(console);
  }
}

void addMenuOption(console::Console& console, ConfigRecord& record, Opening opening) {
  paintDialogueBackdrop(console);
  countEntry(record);
  if (record.menuOptionCount > kMaxMenuOptions) {
    console.beep();
  } else {
    MenuOption& slot = record.menuOptions[static_cast<std::size_t>(record.menuOptionCount)];
    slot = MenuOption{};
    askOption(console, record.menuOptionCount, slot);
  }
  returnToMainScreen(console, record, opening);
}

}  // namespace editor
