// A screen of console cells as an SVG picture: each cell in the VGA palette on a 9x16
// grid, the text kept as text in a monospace font, one line of the file per screen row,
// so that a picture that no longer matches names its rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/screen.h"

namespace testing_support {

struct PictureCell {
  char32_t glyph = U' ';
  int foreground = console::kLightGrey;  // console colour numbers, 0-15
  int background = console::kBlack;

  bool operator==(const PictureCell&) const = default;
};

struct ScreenPicture {
  std::string title;               // what the picture shows, for the reader and the file's title
  std::vector<PictureCell> cells;  // console::kRows rows of console::kColumns, row by row
  std::optional<console::Position> cursor;  // where the cursor shows, if it does
};

// The picture's SVG text.
[[nodiscard]] std::string svgOf(const ScreenPicture& picture);

}  // namespace testing_support
