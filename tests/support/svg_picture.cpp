/*
 * Turns a grid of console cells into SVG text. svgOf takes the cells one screen row at a time and
 * writes three layers for it: background rectangles, block glyphs as rectangles, then text. Each
 * layer function scans the row for runs of cells that can share one element and places them by
 * cell size, so column and row alone decide every position. Later elements paint over earlier
 * ones, so the order of the layers matters, and the cursor comes last of all.
 */
#include "tests/support/svg_picture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tests/support/emulated_terminal.h"

namespace testing_support {

namespace {

// A VGA text cell.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kBaseline = 12;

// The text buffer holds exactly '#', six hex digits and the closing null. The checked at() throws
// std::out_of_range for a number outside the palette, and a negative one becomes huge in the cast
// and throws too.
std::string hexColour(int console) {
  const std::uint32_t rgb = kConsoleColours.at(static_cast<std::size_t>(console)).rgb;
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "#%06X", static_cast<unsigned>(rgb));
  return text.data();
}

// Encodes by size of the code point, one to four bytes. For example U+2588 takes the three-byte
// branch and gives E2 96 88.
void appendUtf8(std::string& out, char32_t glyph) {
  const auto code = static_cast<std::uint32_t>(glyph);
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Quotes need no escape, because glyphs go only into element text and never into an attribute
// value.
void appendEscaped(std::string& out, char32_t glyph) {
  switch (glyph) {
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    default:
      appendUtf8(out, glyph);
  }
}

using Row = std::vector<PictureCell>;

// The block and shade glyphs are drawn as the cells they fill, so that they join up
// whatever the font: the part of the cell they cover and how much of the foreground
// shows through.
struct BlockShape {
  char32_t glyph;
  int left, top, width, height;  // in ninths and sixteenths of the cell
  std::string_view opacity;
};
// The cell is 9 wide, an odd number, so the left half takes 5 and the right half starts at 5 and
// takes 4: side by side they fill the cell without gap or overlap.
constexpr std::array<BlockShape, 8> kBlockShapes = {{
    {U'█', 0, 0, 9, 16, "1"},
    {U'▀', 0, 0, 9, 8, "1"},
    {U'▄', 0, 8, 9, 8, "1"},
    {U'▌', 0, 0, 5, 16, "1"},
    {U'▐', 5, 0, 4, 16, "1"},
    {U'░', 0, 0, 9, 16, "0.25"},
    {U'▒', 0, 0, 9, 16, "0.5"},
    {U'▓', 0, 0, 9, 16, "0.75"},
}};

// Returns null for a glyph that is drawn as text; otherwise the pointer is into the constant table
// and stays valid.
const BlockShape* blockShapeOf(char32_t glyph) {
  for (const BlockShape& shape : kBlockShapes) {
    if (shape.glyph == glyph) {
      return &shape;
    }
  }
  return nullptr;
}

// Drawn as a block or not at all: no text.
bool isTextless(char32_t glyph) {
  return glyph == U' ' || blockShapeOf(glyph) != nullptr;
}

// Runs of one block glyph in one colour, as rectangles.
std::string blocksOf(const Row& row, int y) {
  std::string out;
  for (std::size_t first = 0; first < row.size();) {
    const BlockShape* shape = blockShapeOf(row[first].glyph);
    std::size_t end = first + 1;
    if (shape == nullptr) {
      first = end;
      continue;
    }
    while (end < row.size() && row[end].glyph == row[first].glyph &&
           row[end].foreground == row[first].foreground) {
      ++end;
    }
    const int cells = static_cast<int>(end - first);
    // The last cell adds the shape's own width and the cells before it add full ones. Three upper
    // half blocks from index 2 give x 18, width 2 * 9 + 9 = 27 and height 8.
    out += "<rect x=\"" + std::to_string(static_cast<int>(first) * kCellWidth + shape->left) +
           "\" y=\"" + std::to_string(y + shape->top) + "\" width=\"" +
           std::to_string((cells - 1) * kCellWidth + shape->width) + "\" height=\"" +
           std::to_string(shape->height) + "\" fill=\"" + hexColour(row[first].foreground) + "\"";
    // Full opacity is SVG's default, so solid blocks omit the attribute.
    if (shape->opacity != "1") {
      out += " fill-opacity=\"" + std::string(shape->opacity) + "\"";
    }
    out += "/>";
    first = end;
  }
  return out;
}

// Runs of one background colour, as rectangles.
std::string backgroundsOf(const Row& row, int y) {
  std::string out;
  // The next run starts where the last one ended, so the rectangles cover the whole row once,
  // blanks included.
  for (std::size_t first = 0; first < row.size();) {
    std::size_t end = first + 1;
    while (end < row.size() && row[end].background == row[first].background) {
      ++end;
    }
    out += "<rect x=\"" + std::to_string(static_cast<int>(first) * kCellWidth) + "\" y=\"" +
           std::to_string(y) + "\" width=\"" +
           std::to_string(static_cast<int>(end - first) * kCellWidth) + "\" height=\"" +
           std::to_string(kCellHeight) + "\" fill=\"" + hexColour(row[first].background) + "\"/>";
    first = end;
  }
  return out;
}

// Runs of one foreground colour, as text stretched to its cells so that any monospace
// font keeps the columns. A blank shows no foreground, so it joins any run; blanks and
// blocks alone are not written.
std::string textsOf(const Row& row, int y) {
  std::string out;
  for (std::size_t first = 0; first < row.size();) {
    if (isTextless(row[first].glyph)) {
      ++first;
      continue;
    }
    std::size_t end = first + 1;
    std::size_t lastGlyph = first;
    // Blanks pass whatever their colour, while a block glyph or a glyph of another colour ends the
    // run.
    while (end < row.size() &&
           (row[end].glyph == U' ' ||
            (!isTextless(row[end].glyph) && row[end].foreground == row[first].foreground))) {
      if (row[end].glyph != U' ') {
        lastGlyph = end;
      }
      ++end;
    }
    // Cuts trailing blanks off the run. For "AB" followed by two blanks, lastGlyph is 1 and end
    // becomes 2, so textLength is 18 for the two letters; counting the blanks would spread the
    // letters over four cells. The next turns skip those blanks.
    end = lastGlyph + 1;
    std::string text;
    for (std::size_t column = first; column < end; ++column) {
      appendEscaped(text, row[column].glyph);
    }
    out += "<text x=\"" + std::to_string(static_cast<int>(first) * kCellWidth) + "\" y=\"" +
           std::to_string(y + kBaseline) + "\" textLength=\"" +
           std::to_string(static_cast<int>(end - first) * kCellWidth) + "\" fill=\"" +
           hexColour(row[first].foreground) + "\">" + text + "</text>";
    first = end;
  }
  return out;
}

}  // namespace

// Needs kRows * kColumns cells in the picture, since each row is cut out by iterator arithmetic
// without a check.
std::string svgOf(const ScreenPicture& picture) {
  const int width = console::kColumns * kCellWidth;
  const int height = console::kRows * kCellHeight;
  // Both xml:space here and white-space:pre in the style preserve runs of blanks inside a text;
  // collapsed, they would shift the glyphs after them off their columns.
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" xml:space=\"preserve\" width=\"" +
                    std::to_string(width) + "\" height=\"" + std::to_string(height) +
                    "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
                    "\">\n<title>";
  for (const char character : picture.title) {
    // The title arrives as bytes, not code points. Those below 0x80 may need escaping; the rest
    // are parts of UTF-8 sequences, and encoding them again would garble the character.
    if (static_cast<unsigned char>(character) < 0x80) {
      appendEscaped(out, static_cast<char32_t>(character));
    } else {
      out += character;  // already UTF-8
    }
  }
  out +=
      "</title>\n"
      "<style>text{font-family:\"DejaVu Sans Mono\",Consolas,\"Liberation Mono\",monospace;"
      "font-size:15px;white-space:pre}</style>\n";
  for (int row = 0; row < console::kRows; ++row) {
    const auto begin = picture.cells.begin() + static_cast<std::ptrdiff_t>(row) * console::kColumns;
    const Row cells(begin, begin + console::kColumns);
    const int y = row * kCellHeight;
    out += "<g>" + backgroundsOf(cells, y) + blocksOf(cells, y) + textsOf(cells, y) + "</g>\n";
  }
  if (picture.cursor) {
    // Cursor positions count from 1, pixels from 0. Row 1, column 5 gives x 36 and y 13, a bar two
    // pixels high near the bottom of the cell.
    const int x = (picture.cursor->column - 1) * kCellWidth;
    const int y = (picture.cursor->row - 1) * kCellHeight + kCellHeight - 3;
    out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(kCellWidth) + "\" height=\"2\" fill=\"" + hexColour(console::kLightGrey) +
           "\"/>\n";
  }
  return out + "</svg>\n";
}

}  // namespace testing_support
