/*
 * Builds the expected main screen in a grid of cells and lists where an actual screen departs from
 * it. mainScreenLayout paints from back to front, so a later paint replaces what lies under it and
 * the order of its steps matters. The grid is addressed from 1 like the real screen, and
 * differences compares the two through the same row and column numbers.
 */
#include "tests/support/main_screen_layout.h"

#include <sstream>

namespace testing_support {

ExpectedScreen::ExpectedScreen() {
  for (auto& row : cells_) {
    row.fill(console::Cell{});
  }
}

void ExpectedScreen::paint(int row, int first, std::string_view glyphs, int foreground,
                           int background) {
  int column = first;
  for (const char glyph : glyphs) {
    // Neither index is checked, so the row and the whole run of glyphs must lie within the screen.
    // The glyph goes through unsigned char because bytes such as 0xDB may be negative as plain
    // char.
    cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] =
        console::Cell{static_cast<unsigned char>(glyph), static_cast<std::uint8_t>(foreground),
                      static_cast<std::uint8_t>(background)};
    ++column;
  }
}

void ExpectedScreen::fill(int row, int first, int last, char glyph, int foreground,
                          int background) {
  // Both ends are included: columns 38 to 77 make 40 glyphs.
  paint(row, first, std::string(static_cast<std::size_t>(last - first + 1), glyph), foreground,
        background);
}

const console::Cell& ExpectedScreen::cell(int row, int column) const {
  return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

ExpectedScreen mainScreenLayout(std::string_view menuCountText, std::string_view clock) {
  // The empty first entry lets item numbers from 1 index the table directly.
  static constexpr std::array<std::string_view, 17> kLabels = {"",
                                                               "SysOp's Name",
                                                               "BBS Name",
                                                               "Path and Name of Welcome Screen",
                                                               "Path and Name of Menu Screen",
                                                               "Where SYSOP'S Invoice Copy Goes",
                                                               "Where D/L'able Invoice Goes",
                                                               "Processing Fee Display Line",
                                                               "Processing Fee",
                                                               "State Tax Display Line",
                                                               "State Tax Amount",
                                                               "State Code",
                                                               "Let Caller Downlaod Invoice",
                                                               "Charge STATE Sales Tax",
                                                               "Allow Immediate Upgrade",
                                                               "Add Menu Options",
                                                               "Exit (Quit and Save)"};
  ExpectedScreen s;
  s.fill(1, 1, 80, '\xDB', 3, 0);
  s.paint(1, 2, "Use \x18 or \x19 and <\xC4\xD9 to Manipulate Menu", 14, 3);
  // Painted over the bar, so a clock of eight characters fills columns 72-79 and leaves the bar's
  // block in column 80.
  s.paint(1, 72, clock, 14, 3);
  for (int row = 2; row <= 23; ++row) {
    s.fill(row, 1, 80, '\xB0', 7, 0);
  }
  // A corner, 31 line glyphs and a corner span columns 3 to 35; the labels start inside the border
  // at column 4.
  s.paint(3, 3, "\xDA" + std::string(31, '\xC4') + "\xBF", 14, 1);
  for (int row = 4; row <= 20; ++row) {
    s.paint(row, 3, "\xB3" + std::string(31, ' ') + "\xB3", 14, 1);
  }
  s.paint(21, 3, "\xC0" + std::string(31, '\xC4') + "\xD9", 14, 1);
  for (int item = 1; item <= 16; ++item) {
    // Item 14 stands on row 17 and item 15 on row 19, leaving row 18 blank inside the box as the
    // separator.
    const int row = item <= 14 ? item + 3 : item + 4;
    s.paint(row, 4, kLabels[static_cast<std::size_t>(item)], 14, 1);
  }
  // Comes after the shaded background, which it replaces in columns 38-77 only.
  for (int row = 18; row <= 22; ++row) {
    s.fill(row, 38, 77, ' ', 15, 5);
  }
  s.paint(22, 3, "Menu Options Added So Far : ", 7, 0);
  // The text before it has 28 characters with its trailing space, filling columns 3-30, so the
  // count begins at 31.
  s.paint(22, 31, menuCountText, 7, 0);
  s.fill(24, 1, 80, ' ', 7, 0);
  return s;
}

std::string differences(const console::Screen& actual, const ExpectedScreen& expected, int firstRow,
                        int lastRow) {
  std::ostringstream out;
  int shown = 0;
  // Both loops test the limit, so a wholly different screen yields eight lines rather than one for
  // every cell.
  for (int row = firstRow; row <= lastRow && shown < 8; ++row) {
    for (int column = 1; column <= console::kColumns && shown < 8; ++column) {
      const console::Cell& a = actual.cell(row, column);
      const console::Cell& e = expected.cell(row, column);
      if (!(a == e)) {
        // The conversions to int print numbers; byte-sized values would otherwise come out as
        // characters.
        out << "(" << row << "," << column << ") glyph " << int{a.glyph} << " colour "
            << int{a.foreground} << " on " << int{a.background} << ", expected glyph "
            << int{e.glyph} << " colour " << int{e.foreground} << " on " << int{e.background}
            << "\n";
        ++shown;
      }
    }
  }
  return out.str();
}

}  // namespace testing_support
