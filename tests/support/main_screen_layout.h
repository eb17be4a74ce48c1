// The main screen as the operator must see it, cell by cell, built from the layout
// table rather than from the painting code, so the two check each other.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/screen/screen.h"

namespace testing_support {

class ExpectedScreen {
 public:
  ExpectedScreen();
  // Columns first..first+glyphs-1 of the row get these glyphs (code page 437 bytes).
  void paint(int row, int first, std::string_view glyphs, int foreground, int background);
  void fill(int row, int first, int last, char glyph, int foreground, int background);
  [[nodiscard]] const console::Cell& cell(int row, int column) const;

 private:
  std::array<std::array<console::Cell, console::kColumns>, console::kRows> cells_{};
};

// The main screen with the given count text; row 1 columns 72-79 hold `clock`.
ExpectedScreen mainScreenLayout(std::string_view menuCountText, std::string_view clock);

// Empty when equal, else a description of the first differing cells.
std::string differences(const console::Screen& actual, const ExpectedScreen& expected,
                        int firstRow = 1, int lastRow = console::kRows);

}  // namespace testing_support
