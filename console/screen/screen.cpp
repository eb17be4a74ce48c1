/*
 * Keeps the text screen in memory, with a stamp for each row that tells when its cells changed.
 * put() acts on control codes and hands other characters to putGlyph(), which writes in the
 * current colours. A full row leaves the cursor at column 81, and the wrap waits for the next
 * glyph. Code that changes a row's cells must call rowChanged(), because assignment skips rows
 * whose stamps are equal.
 */
#include "console/screen/screen.h"

#include <algorithm>
#include <atomic>

namespace console {

namespace {

constexpr unsigned char kTab = 9;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kHome = 11;
constexpr unsigned char kFormFeed = 12;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kCursorRight = 28;
constexpr unsigned char kCursorLeft = 29;
constexpr unsigned char kCursorUp = 30;
constexpr unsigned char kCursorDown = 31;
constexpr int kTabWidth = 8;

// Shared by every screen, so that no two contents of a row ever carry the same stamp.
std::atomic<std::uint64_t> lastRowStamp{0};

}  // namespace

Screen::Screen() {
  for (auto& row : cells_) {
    row.fill(blank());
  }
  for (int row = 1; row <= kRows; ++row) {
    rowChanged(row);
  }
}

Screen& Screen::operator=(const Screen& other) {
  for (std::size_t row = 0; row < cells_.size(); ++row) {
    if (rowStamps_[row] != other.rowStamps_[row]) {
      cells_[row] = other.cells_[row];
      rowStamps_[row] = other.rowStamps_[row];
    }
  }
  cursor_ = other.cursor_;
  focus_ = other.focus_;
  foreground_ = other.foreground_;
  background_ = other.background_;
  scrollCount_ = other.scrollCount_;
  return *this;
}

void Screen::rowChanged(int row) {
  // Relaxed order is enough, as only the uniqueness of the number matters. The first stamp given
  // is 1.
  rowStamps_[static_cast<std::size_t>(row - 1)] =
      lastRowStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

Cell Screen::blank() const {
  return Cell{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
}

void Screen::clear() {
  for (int row = 1; row <= kWindowBottom; ++row) {
    cells_[static_cast<std::size_t>(row - 1)].fill(blank());
    rowChanged(row);
  }
  cursor_ = Position{1, 1};
}

void Screen::setForeground(int color) {
  foreground_ = color & 0x0F;
}

void Screen::setBackground(int color) {
  // Keeps the low three bits: 12 becomes 4.
  background_ = color & 0x07;
}

void Screen::locate(int row, int column) {
  cursor_ = Position{std::clamp(row, 1, kRows), std::clamp(column, 1, kColumns)};
}

void Screen::setCursor(Position position) {
  // Column 81 is allowed here, unlike in locate(), so that a cursor set behind a full row keeps
  // its pending wrap.
  cursor_ =
      Position{std::clamp(position.row, 1, kRows), std::clamp(position.column, 1, kColumns + 1)};
}

void Screen::setFocus(std::optional<Position> focus) {
  focus_ = focus;
  if (focus_) {
    focus_ = Position{std::clamp(focus->row, 1, kRows), std::clamp(focus->column, 1, kColumns + 1)};
  }
}

void Screen::startText(std::size_t length) {
  // At column 75 the room is 6: a text of 6 stays on the row, one of 7 starts the next.
  const auto room = static_cast<std::size_t>(kColumns + 1 - cursor_.column);
  if (length > room && cursor_.column != 1) {
    lineEnd();
  }
}

void Screen::put(unsigned char code) {
  switch (code) {
    case kTab:
      tab();
      break;
    case kLineFeed:
    case kCarriageReturn:
      lineEnd();
      break;
    case kHome:
      cursor_ = Position{1, 1};
      break;
    case kFormFeed:
      clear();
      break;
    // From column 81, right and left both land on column 80, which drops the pending wrap.
    case kCursorRight:
      cursor_.column = std::min(cursor_.column + 1, kColumns);
      break;
    case kCursorLeft:
      cursor_.column = std::clamp(cursor_.column - 1, 1, kColumns);
      break;
    case kCursorUp:
      cursor_.row = std::max(cursor_.row - 1, 1);
      break;
    case kCursorDown:
      cursor_.row = std::min(cursor_.row + 1, kWindowBottom);
      break;
    default:
      putGlyph(code);
      break;
  }
}

void Screen::putGlyph(unsigned char glyph) {
  // Wrapping only now lets a text fill row 24 to its last column without scrolling the window.
  if (cursor_.column > kColumns) {
    lineEnd();
  }
  Cell& target = cells_[static_cast<std::size_t>(cursor_.row - 1)]
                       [static_cast<std::size_t>(cursor_.column - 1)];
  Cell written = blank();
  written.glyph = glyph;
  // An equal cell keeps the row's stamp, so the row need not be drawn again.
  if (target != written) {
    target = written;
    rowChanged(cursor_.row);
  }
  ++cursor_.column;
}

void Screen::lineEnd() {
  cursor_.column = 1;
  if (cursor_.row < kWindowBottom) {
    ++cursor_.row;
  } else {
    scrollWindow();
  }
}

void Screen::scrollWindow() {
  // A forward move is right for this overlap, as each row goes to the one above. Stamps do not
  // travel with the rows, so all 24 are renewed below.
  std::move(cells_.begin() + 1, cells_.begin() + kWindowBottom, cells_.begin());
  cells_[kWindowBottom - 1].fill(blank());
  for (int row = 1; row <= kWindowBottom; ++row) {
    rowChanged(row);
  }
  ++scrollCount_;
}

void Screen::tab() {
  if (cursor_.column > kColumns) {
    lineEnd();
  }
  // Column 1 gives stop 9 and column 10 gives 17. Column 80 gives 81, so the loop never wraps.
  const int stop = ((cursor_.column - 1) / kTabWidth + 1) * kTabWidth + 1;
  while (cursor_.column < stop) {
    putGlyph(' ');
  }
}

std::string Screen::text(int row, int first, int last) const {
  std::string glyphs;
  // The columns are not checked and must lie within 1 to 80; a last below first gives an empty
  // string.
  for (int column = first; column <= last; ++column) {
    glyphs.push_back(static_cast<char>(cell(row, column).glyph));
  }
  return glyphs;
}

}  // namespace console
