#include "editor/add_menu_option.h"

#include <array>
#include <limits>
#include <string>
#include <string_view>

#include "console/line_input.h"
#include "editor/main_screen.h"

namespace editor {

namespace {

using console::LineEnd;

struct Question {
  std::string_view text;
  std::string MenuOption::*answer;
};

constexpr std::array<Question, 5> kQuestions = {{
    {"Which Keyboard Key Will Choose This Option ? ", &MenuOption::key},
    {"What is the FULL path and FILENAME of This options Display Screen ? ",
     &MenuOption::screenPath},
    {"What Security Level Will be Given to This Menu Option ?", &MenuOption::securityLevel},
    {"What is the Length (In Days), Of this Option?", &MenuOption::lengthDays},
    {"What is the cost of this option (No $ signs)", &MenuOption::cost},
}};

// Every entry counts, refused ones too; the count is held at its top rather than
// wrapping round into the range of real options.
void countEntry(ConfigRecord& record) {
  if (record.menuOptionCount < std::numeric_limits<std::int16_t>::max()) {
    ++record.menuOptionCount;
  }
  if (record.menuOptionCount >= 1 && record.menuOptionCount <= kMaxMenuOptions) {
    record.menuCountText = std::to_string(record.menuOptionCount);
  }
}

void returnToMainScreen(console::Console& console, const ConfigRecord& record) {
  console.setColor(console::kLightGrey, console::kBlack);
  console.clearScreen();
  drawMainScreen(console, record.menuCountText);
}

void askQuestions(console::Console& console, MenuOption& option) {
  for (const Question& question : kQuestions) {
    console.printText(question.text, LineEnd::kYes);
    option.*question.answer = console::lineInput(console, ":> ");
    console.printText("", LineEnd::kYes);
  }
}

bool rejected(const std::string& answer) {
  return answer == "N" || answer == "n";
}

}  // namespace

void addMenuOption(console::Console& console, ConfigRecord& record) {
  for (;;) {
    console.setColor(console::kBlue, console::kBlack);
    console.clearScreen();
    drawBackdrop(console);
    countEntry(record);
    if (record.menuOptionCount > kMaxMenuOptions) {
      console.beep();
      returnToMainScreen(console, record);
      return;
    }
    console.locate(2, 3);
    console.printText("Menu Option #: ", LineEnd::kNo);
    console.printInteger(record.menuOptionCount, LineEnd::kYes);
    console.printText("", LineEnd::kYes);
    askQuestions(console, record.menuOptions[static_cast<std::size_t>(record.menuOptionCount)]);
    const std::string confirmation =
        console::lineInput(console, "Are These Options Correct (Y/n)? ");
    if (!rejected(confirmation)) {
      returnToMainScreen(console, record);
      return;
    }
  }
}

}  // namespace editor
