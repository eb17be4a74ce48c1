/*
 * Lets the operator edit one line of text in place on the screen. lineInput prints the prompt
 * before it builds the editor, because the editor takes the cursor's place at that moment as the
 * start of the text. read() then places the cursor, waits for a key and passes it to the handler
 * for extended keys or for characters, until Enter sets finished_. Handlers that change text_
 * redraw from the first changed index, so that the screen keeps up with the string.
 */
#include "console/screen/line_input.h"

#include "console/base/program_exit.h"

namespace console {

namespace {

// The line being typed and where its first character stands on the screen. The start
// follows the text upwards when typing past row 24 scrolls the window.
class LineEditor {
 public:
  // The start and the scroll count are taken before the offered text is drawn, since drawing it
  // may already scroll the window. insertionPoint_ reads text_, so text_ must stay declared before
  // it.
  LineEditor(Console& console, std::string_view offered)
      : console_(console),
        start_(console.screen().cursor()),
        scrollsAtStart_(console.screen().scrollCount()),
        text_(offered),
        insertionPoint_(text_.size()) {
    redrawFrom(0);
  }

  std::string read();

 private:
  void handleExtendedKey(unsigned char scanCode);
  void handleCharacter(unsigned char code);
  void type(unsigned char code);
  void erase(std::size_t index);
  // Rewrites the text from index on, blanking cells the text no longer covers.
  void redrawFrom(std::size_t index);
  void placeCursorAt(std::size_t index);

  Console& console_;
  Position start_;
  std::uint64_t scrollsAtStart_;
  std::string text_;
  std::size_t insertionPoint_;
  // Cells the last redraw covered; redrawFrom blanks from the end of the text up to here.
  std::size_t shownLength_ = 0;
  bool insertMode_ = false;
  bool finished_ = false;
};

std::string LineEditor::read() {
  while (!finished_) {
    // Needed on each pass, as a redraw leaves the cursor behind the last glyph it wrote.
    placeCursorAt(insertionPoint_);
    const Key key = console_.waitKeyWithCursor();
    if (key.isExtended()) {
      handleExtendedKey(key.scanCode());
    } else {
      handleCharacter(key.character());
    }
  }
  return text_;
}

void LineEditor::handleExtendedKey(unsigned char scanCode) {
  switch (scanCode) {
    case scan::kLeft:
      // The index is unsigned: a step left from 0 would wrap to a huge value.
      insertionPoint_ -= insertionPoint_ > 0 ? 1 : 0;
      break;
    case scan::kRight:
      insertionPoint_ += insertionPoint_ < text_.size() ? 1 : 0;
      break;
    case scan::kHome:
      insertionPoint_ = 0;
      break;
    case scan::kEnd:
      insertionPoint_ = text_.size();
      break;
    case scan::kInsert:
      insertMode_ = !insertMode_;
      break;
    case scan::kDelete:
      if (insertionPoint_ < text_.size()) {
        erase(insertionPoint_);
      }
      break;
    default:
      break;
  }
}

void LineEditor::handleCharacter(unsigned char code) {
  switch (code) {
    case code::kEnter:
      // From the end of the text, so that the line end lands below its last row even when the
      // cursor was in an earlier one.
      placeCursorAt(text_.size());
      console_.screen().lineEnd();
      finished_ = true;
      break;
    case code::kCtrlC:
      placeCursorAt(text_.size());
      console_.printText("*Break*", LineEnd::kYes);
      console_.present();
      throw ProgramExit{kSuccessStatus, {}};
    case code::kBackspace:
      if (insertionPoint_ > 0) {
        --insertionPoint_;
        erase(insertionPoint_);
      }
      break;
    case code::kNul:
    case code::kEndOfFile:
      console_.beep();
      break;
    case code::kEsc:
      text_.clear();
      insertionPoint_ = 0;
      redrawFrom(0);
      break;
    default:
      if (code >= ' ') {
        type(code);
      }
      break;
  }
}

void LineEditor::type(unsigned char code) {
  // Overwriting keeps the length, so it still works in a full line; at the end of the text a
  // character is appended in either mode and counts against the limit.
  const bool overwriting = !insertMode_ && insertionPoint_ < text_.size();
  if (!overwriting && text_.size() >= kLineInputLimit) {
    console_.beep();
    return;
  }
  if (overwriting) {
    text_[insertionPoint_] = static_cast<char>(code);
  } else {
    text_.insert(insertionPoint_, 1, static_cast<char>(code));
  }
  redrawFrom(insertionPoint_);
  ++insertionPoint_;
}

void LineEditor::erase(std::size_t index) {
  text_.erase(index, 1);
  redrawFrom(index);
}

// The index must not exceed the text's length. The blanks follow straight on from the text: with
// "abcd" shown, erasing index 1 writes "cd" and then one blank over the old "d".
void LineEditor::redrawFrom(std::size_t index) {
  placeCursorAt(index);
  Screen& screen = console_.screen();
  for (std::size_t i = index; i < text_.size(); ++i) {
    // Not put(), which would act on a control code in an offered text and so part the cells from
    // the indices.
    screen.putGlyph(static_cast<unsigned char>(text_[i]));
  }
  for (std::size_t i = text_.size(); i < shownLength_; ++i) {
    screen.putGlyph(' ');
  }
  shownLength_ = text_.size();
}

void LineEditor::placeCursorAt(std::size_t index) {
  const Screen& screen = console_.screen();
  // With the start at row 24, column 79, index 2 gives offset 80: row 24, column 81. A third
  // character scrolls once, so index 3 gives offset 81 from row 23: row 24, column 2.
  const auto scrolled = static_cast<int>(screen.scrollCount() - scrollsAtStart_);
  const auto offset = static_cast<int>(static_cast<std::size_t>(start_.column - 1) + index);
  const int startRow = start_.row - scrolled;
  // The cell after a full row is column 81 of that row: the next character wraps.
  const Position position = (offset > 0 && offset % kColumns == 0)
                                ? Position{startRow + offset / kColumns - 1, kColumns + 1}
                                : Position{startRow + offset / kColumns, offset % kColumns + 1};
  console_.screen().setCursor(position);
}

}  // namespace

std::string lineInput(Console& console, std::string_view prompt, std::string_view offered) {
  console.printText(prompt, LineEnd::kNo);
  return LineEditor(console, offered).read();
}

}  // namespace console
