#include "editor/get_field.h"

#include "console/key.h"

namespace editor {

namespace {

using console::LineEnd;

constexpr char kLightShade = '\xB0';

void discardTypeAhead(console::Console& console) {
  while (!console.readKeyNow().empty()) {
  }
}

}  // namespace

std::string getField(console::Console& console, int row, int column, int maximumLength) {
  std::string text;
  discardTypeAhead(console);
  for (;;) {
    console.locate(row, column - 1);
    console.printText(">", LineEnd::kYes);
    const unsigned char c = console.waitChar();
    if (c == console::code::kEnter) {
      break;
    }
    if (c == console::code::kBackspace) {
      if (text.empty()) {
        console.beep();
        continue;
      }
      text.pop_back();
      console.locate(row, column + static_cast<int>(text.size()));
      console.printText(std::string(1, kLightShade), LineEnd::kNo);
      continue;
    }
    if (static_cast<int>(text.size()) == maximumLength) {
      console.beep();
      continue;
    }
    text.push_back(static_cast<char>(c));
    console.setColor(console::kYellow, console::kBlue);
    console.locate(row, column);
    console.printText(text, LineEnd::kNo);
    console.setColor(console::kLightGrey, console::kBlack);
  }
  if (!text.empty()) {
    console.locate(row, column);
    console.printText(text, LineEnd::kNo);
    console.printText(std::string(static_cast<std::size_t>(maximumLength) - text.size(), ' '),
                      LineEnd::kNo);
  }
  return text;
}

}  // namespace editor
