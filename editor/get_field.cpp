#include "editor/get_field.h"

#include "console/base/key.h"
#include "editor/main_screen.h"

namespace editor {

namespace {

using console::LineEnd;

void discardTypeAhead(console::Console& console) {
  while (console.readKeyNow()) {
  }
}

// In the colours in force: the caller's until a character is accepted, 7 on 0 after.
void showMarker(console::Console& console, int row, int column) {
  console.locate(row, column - 1);
  console.printText(">", LineEnd::kYes);
}

// The whole text again from the field's first cell, yellow on blue.
void echo(console::Console& console, int row, int column, const std::string& text) {
  console.setColor(console::kYellow, console::kBlue);
  console.locate(row, column);
  console.printGlyphs(text, LineEnd::kNo);
  console.setColor(console::kLightGrey, console::kBlack);
}

// The emptied cell shows the backdrop's shade again.
void eraseLast(console::Console& console, int row, int column, std::string& text) {
  text.pop_back();
  console.locate(row, column + static_cast<int>(text.size()));
  console.printText(std::string(1, kLightShade), LineEnd::kNo);
}

// The text in the colours in force and the rest of the field blank; an empty text
// leaves the field as it is.
void finish(console::Console& console, int row, int column, int maximumLength,
            const std::string& text) {
  if (text.empty()) {
    return;
  }
  console.locate(row, column);
  console.printGlyphs(text, LineEnd::kNo);
  console.printText(std::string(static_cast<std::size_t>(maximumLength) - text.size(), ' '),
                    LineEnd::kNo);
}

bool refused(unsigned char c, const std::string& text, int maximumLength) {
  if (c == console::code::kBackspace) {
    return text.empty();
  }
  return c == console::code::kNul || c == console::code::kEndOfFile ||
         static_cast<int>(text.size()) >= maximumLength;
}

}  // namespace

std::string getField(console::Console& console, int row, int column, int maximumLength,
                     std::string_view current) {
  std::string text(current.substr(0, static_cast<std::size_t>(maximumLength)));
  discardTypeAhead(console);
  if (!text.empty()) {
    echo(console, row, column, text);
  }
  for (;;) {
    showMarker(console, row, column);
    const unsigned char c =
        console.waitChar(console::Position{row, column + static_cast<int>(text.size())});
    if (c == console::code::kEnter) {
      break;
    }
    if (refused(c, text, maximumLength)) {
      console.beep();
    } else if (c == console::code::kBackspace) {
      eraseLast(console, row, column, text);
    } else {
      text.push_back(static_cast<char>(c));
      echo(console, row, column, text);
    }
  }
  finish(console, row, column, maximumLength, text);
  return text;
}

}  // namespace editor
