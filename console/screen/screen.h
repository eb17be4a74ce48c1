// The 80x25 text screen of the PC console: cells, cursor, current colours, and the
// DOS rules for printing, line ends and scrolling. The screen is pure memory; the
// host terminal backend renders it, and tests read it directly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
// Line ends scroll rows 1 to kWindowBottom; row 25 is outside the text window.
inline constexpr int kWindowBottom = 24;

// Console colour numbers: foreground 0-15, background 0-7.
enum Color : std::uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kBrightWhite = 15,
};

struct Cell {
  unsigned char glyph = ' ';  // code page 437
  std::uint8_t foreground = kLightGrey;
  std::uint8_t background = kBlack;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Whether the hardware cursor shows at the screen's cursor.
enum class Cursor { kHidden, kShown };

struct Position {
  int row = 1;
  int column = 1;  // 81 means a character is due in column 81: the next one starts a new row
  friend bool operator==(const Position&, const Position&) = default;
};

class Screen {
 public:
  Screen();
  Screen(const Screen&) = default;
  // Copies only the rows whose stamps differ: equal stamps are equal rows. A member
  // added to the screen is copied there too.
  Screen& operator=(const Screen& other);
  ~Screen() = default;

  // Blanks rows 1-24 in the current colours and homes the cursor; row 25 is untouched.
  void clear();
  void setForeground(int color);
  void setBackground(int color);
  // Rows 1-25, columns 1-80.
  void locate(int row, int column);
  void setCursor(Position position);
  // Where the operator's attention is while the program waits, when that is not the
  // cursor (the highlighted item, a field's insertion point): the terminal's cursor rests
  // there, shown or hidden, so that a screen reader or magnifier follows it.
  void setFocus(std::optional<Position> focus);

  // The early line end of a text longer than the room left on the row (81 - column),
  // unless the cursor is at column 1. Called once before the characters of a text.
  void startText(std::size_t length);
  // One character at the cursor, control codes acted on (7, the bell, is the console's job).
  void put(unsigned char code);
  // The glyph at the cursor with no control-code meaning.
  void putGlyph(unsigned char glyph);
  // Column 1 of the next row; on row 24 the text window scrolls and the cursor stays.
  void lineEnd();

  [[nodiscard]] const Cell& cell(int row, int column) const {
    return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  [[nodiscard]] Position cursor() const { return cursor_; }
  [[nodiscard]] Position focus() const { return focus_.value_or(cursor_); }
  [[nodiscard]] int foreground() const { return foreground_; }
  [[nodiscard]] int background() const { return background_; }
  // Grows by one at every scroll; lets a line being edited follow its text upwards.
  [[nodiscard]] std::uint64_t scrollCount() const { return scrollCount_; }
  // Changes whenever a cell of the row changes, and is never the same for two contents
  // of a row, even of two screens: whoever draws the screen skips the rows whose stamp
  // it has drawn already.
  [[nodiscard]] std::uint64_t rowStamp(int row) const {
    return rowStamps_[static_cast<std::size_t>(row - 1)];
  }
  // Glyphs of columns first..last of a row as code page 437 bytes.
  [[nodiscard]] std::string text(int row, int first = 1, int last = kColumns) const;

 private:
  using Row = std::array<Cell, kColumns>;

  [[nodiscard]] Cell blank() const;
  void scrollWindow();
  void tab();
  void rowChanged(int row);

  std::array<Row, kRows> cells_{};
  std::array<std::uint64_t, kRows> rowStamps_{};
  Position cursor_;
  std::optional<Position> focus_;
  int foreground_ = kLightGrey;
  int background_ = kBlack;
  std::uint64_t scrollCount_ = 0;
};

}  // namespace console
