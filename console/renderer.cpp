/*
 * Builds the bytes that turn what the terminal shows into the given screen, working from the cells
 * that differ. State is kept between calls: shown_ holds the terminal's cells, pen_ the colours in
 * force, place_ the cursor's position and cursorVisible_ its visibility, the last three empty
 * while unknown. A frame clears the terminal if needed, paints row by row, then places the cursor.
 * The state changes as the bytes are built, so these must reach the terminal whole and in order.
 */
#include "console/renderer.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "console/cp437.h"

namespace console {

namespace {

constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHomeAndErase = "\x1b[H\x1b[2J";
constexpr std::string_view kEraseToEnd = "\x1b[K";
constexpr std::string_view kResetColors = "\x1b[0m";

// Writing fewer blanks than this at the end of a row is cheaper than erasing them.
constexpr int kBlanksWorthErasing = 3;

// A cell the terminal may show anything in: equal to no cell of the screen.
constexpr Cell kUnknownCell{' ', 0xFF, 0xFF};
// The blank the terminal is cleared to: the PC console's own start-up colours.
constexpr Cell kClearBlank{' ', kLightGrey, kBlack};

// ANSI colour number of each console colour 0-7 (console blue is ANSI 4, and so on).
constexpr std::array<int, 8> kAnsiOrder = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int red;
  int green;
  int blue;
};
constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// A code page 437 terminal still acts on the control bytes 1-31 and 127, so their
// glyphs go out as the nearest printable code.
constexpr std::string_view kCp437ControlStandIns =
    " OO****\xF9\xDBo\xDB*****><|!PS\xDC|^v><\xC0-^v";
constexpr char kHouseStandIn = '^';
constexpr unsigned char kDelete = 0x7F;

bool isBlank(const Cell& cell) {
  return cell.glyph == ' ' || cell.glyph == 0;
}

// Whether the terminal would show the two cells alike: a blank shows no foreground.
bool looksSame(const Cell& a, const Cell& b) {
  if (isBlank(a) && isBlank(b)) {
    return a.background == b.background;
  }
  return a == b;
}

// Leaves out a coordinate of 1, which the terminal assumes: row 5, column 1 gives "5H" after the
// introducer, row 1, column 7 gives ";7H", and row 1, column 1 plain "H".
std::string cursorPosition(int row, int column) {
  std::string out{kCsi};
  if (row != 1) {
    out += std::to_string(row);
  }
  if (column != 1) {
    out += ';';
    out += std::to_string(column);
  }
  out += 'H';
  return out;
}

std::string rgbParameters(int selector, const Rgb& rgb) {
  return std::to_string(selector) + ";2;" + std::to_string(rgb.red) + ';' +
         std::to_string(rgb.green) + ';' + std::to_string(rgb.blue);
}

std::string glyphFor(unsigned char code, bool cp437Bytes) {
  if (!cp437Bytes) {
    std::string utf8;
    appendUtf8(utf8, cp437ToUnicode(code));
    return utf8;
  }
  if (code < kCp437ControlStandIns.size()) {
    return std::string(1, kCp437ControlStandIns[code]);
  }
  if (code == kDelete) {
    return std::string(1, kHouseStandIn);
  }
  return std::string(1, static_cast<char>(code));
}

// The words of text in lines of at most width characters; a longer word is cut.
std::vector<std::string> wrapWords(std::string_view text, std::size_t width) {
  // Width must be at least 1, since cutting off 0 characters would never shorten a word. With
  // width 5, "ab cdefghij" gives "ab", "cdefg" and "hij"; the last piece stays in line, where a
  // following word may join it.
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    std::string_view word = text.substr(start, end - start);
    start = end + 1;
    while (!word.empty()) {
      const std::size_t needed = line.empty() ? word.size() : line.size() + 1 + word.size();
      if (needed <= width) {
        line += line.empty() ? "" : " ";
        line += word;
        word = {};
      } else if (!line.empty()) {
        lines.push_back(std::move(line));
        line.clear();
      } else {
        lines.emplace_back(word.substr(0, width));
        word.remove_prefix(width);
      }
    }
  }
  if (!line.empty()) {
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

Renderer::Renderer(RenderOptions options) : options_(options) {
  for (std::size_t code = 0; code < glyphBytes_.size(); ++code) {
    glyphBytes_[code] = glyphFor(static_cast<unsigned char>(code), options_.cp437Bytes);
  }
}

// The cells in shown_ can stay as they are, because the flag makes the next frame refill them
// through clearTerminal before comparing anything.
void Renderer::invalidate() {
  cleared_ = false;
  pen_.reset();
  place_.reset();
  cursorVisible_.reset();
}

std::string Renderer::frame(const Screen& screen, bool showCursor) {
  std::string out;
  // Hiding comes before painting, so that the cursor is not seen jumping about; showing waits
  // until placeCursor has moved it to its place.
  if (!showCursor) {
    setCursorVisibility(out, CursorVisibility::kHidden);
  }
  if (!cleared_) {
    clearTerminal(out);
  }
  for (int row = 1; row <= kRows; ++row) {
    paintRow(out, screen, row);
  }
  if (showCursor) {
    placeCursor(out, screen);
  }
  return out;
}

std::string Renderer::leave() {
  std::string out{kResetColors};
  out += kShowCursor;
  out += cursorPosition(kRows, 1);
  // The reset brings back the terminal's own default colours, which no Pen describes, so the next
  // cell painted must set both colours anew.
  pen_.reset();
  place_ = Place{kRows, 1};
  cursorVisible_ = true;
  return out;
}

std::string Renderer::smallTerminalNotice(int rows, int columns) {
  invalidate();
  std::string out{kResetColors};
  out += kHideCursor;
  out += kHomeAndErase;
  cursorVisible_ = false;
  const std::string notice = "This terminal has " + std::to_string(columns) + " columns and " +
                             std::to_string(rows) + " rows. The screen needs at least " +
                             std::to_string(kColumns) + " columns and " + std::to_string(kRows) +
                             " rows: please enlarge the window.";
  const std::vector<std::string> lines =
      wrapWords(notice, static_cast<std::size_t>(std::max(columns, 1)));
  const std::size_t shown = std::min(lines.size(), static_cast<std::size_t>(std::max(rows, 1)));
  for (std::size_t i = 0; i < shown; ++i) {
    // The break goes before a line rather than after it: one after the last line of a full
    // terminal would scroll the first line away.
    out += i == 0 ? "" : "\r\n";
    out += lines[i];
  }
  return out;
}

void Renderer::clearTerminal(std::string& out) {
  // The pen is set first because a terminal with back-colour erase fills the erased area with the
  // background in force. Without that feature the cells are marked unknown, so they differ from
  // the screen's and paintRow writes them all.
  usePen(out, kClearBlank);
  out += kHomeAndErase;
  const Cell erased = options_.backColorErase ? kClearBlank : kUnknownCell;
  for (Row& row : shown_) {
    row.fill(erased);
  }
  place_ = Place{1, 1};
  cleared_ = true;
}

void Renderer::paintRow(std::string& out, const Screen& screen, int row) {
  const int eraseFrom = eraseStart(screen, row);
  for (int column = 1; column < eraseFrom; ++column) {
    if (differs(screen, row, column)) {
      moveTo(out, screen, Place{row, column});
      writeCell(out, screen.cell(row, column), row, column);
    }
  }
  if (eraseFrom <= kColumns) {
    eraseRest(out, screen, screen.cell(row, kColumns), row, eraseFrom);
  }
}

int Renderer::eraseStart(const Screen& screen, int row) const {
  const Cell& last = screen.cell(row, kColumns);
  if (!options_.backColorErase || !isBlank(last)) {
    return kColumns + 1;
  }
  // Finds the run of blanks in the last cell's background, then skips those at its start that
  // already look right. If the run begins at column 60 and columns 70 to 80 differ, the erase
  // starts at 70; if only 79 and 80 differ, a count of 2 is too small and they are written as
  // spaces.
  int start = kColumns;
  while (start > 1 && isBlank(screen.cell(row, start - 1)) &&
         screen.cell(row, start - 1).background == last.background) {
    --start;
  }
  while (start <= kColumns && !differs(screen, row, start)) {
    ++start;
  }
  int changedBlanks = 0;
  for (int column = start; column <= kColumns; ++column) {
    changedBlanks += differs(screen, row, column) ? 1 : 0;
  }
  return changedBlanks >= kBlanksWorthErasing ? start : kColumns + 1;
}

bool Renderer::differs(const Screen& screen, int row, int column) const {
  return !looksSame(shown_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)],
                    screen.cell(row, column));
}

void Renderer::writeCell(std::string& out, const Cell& cell, int row, int column) {
  usePen(out, cell);
  out += glyphBytes_[cell.glyph];
  shown_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = cell;
  // After the last column this is kColumns + 1, meaning that the terminal waits to wrap;
  // placeCursor tests for that value.
  place_ = Place{row, column + 1};
}

void Renderer::eraseRest(std::string& out, const Screen& screen, const Cell& blank, int row,
                         int column) {
  // Moving first lets moveTo rewrite cells in the pen still in force. The pen must be set before
  // the erase, which fills with its background. Erasing leaves the cursor where it is, so place_
  // stays right.
  moveTo(out, screen, Place{row, column});
  usePen(out, blank);
  out += kEraseToEnd;
  Row& shown = shown_[static_cast<std::size_t>(row - 1)];
  std::fill(shown.begin() + column - 1, shown.end(), blank);
}

void Renderer::moveTo(std::string& out, const Screen& screen, Place target) {
  if (place_ == target) {
    return;
  }
  // The absolute position is the fallback, replaced by another way only if that takes fewer bytes.
  // From column 10 to 13 of row 3, three one-byte glyphs beat the seven bytes of the position.
  std::string best = cursorPosition(target.row, target.column);
  if (place_ && place_->row == target.row && place_->column < target.column) {
    // Writing the unchanged cells in between again moves the cursor too.
    if (auto cells = rewrite(screen, target.row, place_->column, target.column - 1);
        cells && cells->size() < best.size()) {
      best = std::move(*cells);
    }
  }
  // A return and line feeds also work while the terminal waits to wrap: from row 5, column 81 to
  // row 6, column 1 they take two bytes instead of four. Rows above the current one cannot be
  // reached this way.
  if (place_ && place_->row <= target.row) {
    std::string start =
        "\r" + std::string(static_cast<std::size_t>(target.row - place_->row), '\n');
    if (auto cells = rewrite(screen, target.row, 1, target.column - 1);
        cells && start.size() + cells->size() < best.size()) {
      best = start + *cells;
    }
  }
  out += best;
  place_ = target;
}

std::optional<std::string> Renderer::rewrite(const Screen& screen, int row, int first,
                                             int last) const {
  std::string out;
  const Row& shown = shown_[static_cast<std::size_t>(row - 1)];
  for (int column = first; column <= last; ++column) {
    const Cell& cell = screen.cell(row, column);
    // Rewriting must change nothing visible: the terminal has to show the cell already, and the
    // pen in force has to fit it, since no colour change is sent here. An empty range gives an
    // empty string, not a failure.
    if (!looksSame(shown[static_cast<std::size_t>(column - 1)], cell) || !penFits(cell)) {
      return std::nullopt;
    }
    out += glyphBytes_[cell.glyph];
  }
  return out;
}

bool Renderer::penFits(const Cell& cell) const {
  if (!pen_) {
    return false;
  }
  return pen_->background == cell.background &&
         (isBlank(cell) || pen_->foreground == cell.foreground);
}

void Renderer::usePen(std::string& out, const Cell& cell) {
  if (penFits(cell)) {
    return;
  }
  // A blank needs only its background; the foreground in force may stay.
  const Pen wanted{pen_ && isBlank(cell) ? pen_->foreground : cell.foreground, cell.background};
  out += kCsi;
  // The parameters cannot be empty here, as penFits has found a difference that wanted keeps; an
  // empty list would reset the colours.
  out += colorParameters(pen_, wanted);
  out += 'm';
  pen_ = wanted;
}

std::string Renderer::colorParameters(std::optional<Pen> from, Pen to) const {
  std::string out;
  auto add = [&out](const std::string& parameter) {
    out += out.empty() ? "" : ";";
    out += parameter;
  };
  if (!from) {
    // Also ends any bold, underline or reverse left over from before the program.
    add("0");
  }
  if (!from || from->foreground != to.foreground) {
    const int color = to.foreground;
    if (options_.truecolor) {
      add(rgbParameters(38, kVgaPalette[static_cast<std::size_t>(color)]));
    } else {
      // Colour 12 gives 12 % 8 = 4, ANSI 1, and so 91; colour 4 gives 31.
      const int ansi = kAnsiOrder[static_cast<std::size_t>(color % 8)];
      add(std::to_string((color < 8 ? 30 : 90) + ansi));
    }
  }
  if (!from || from->background != to.background) {
    const int color = to.background;
    if (options_.truecolor) {
      add(rgbParameters(48, kVgaPalette[static_cast<std::size_t>(color)]));
    } else {
      // Backgrounds must be 0 to 7, the size of the table; background 1 gives 44.
      add(std::to_string(40 + kAnsiOrder[static_cast<std::size_t>(color)]));
    }
  }
  return out;
}

void Renderer::placeCursor(std::string& out, const Screen& screen) {
  // The cursor due in column 81 is shown in column 80, where a terminal waiting to
  // wrap after the last column already shows it.
  const Place target{screen.cursor().row, std::min(screen.cursor().column, kColumns)};
  // A move now would cost bytes without a visible change, and place_ keeps the waiting state for
  // the next frame's moves.
  const bool waitingToWrap = place_ == Place{target.row, kColumns + 1} && target.column == kColumns;
  if (!waitingToWrap) {
    moveTo(out, screen, target);
  }
  setCursorVisibility(out, CursorVisibility::kShown);
}

void Renderer::setCursorVisibility(std::string& out, CursorVisibility visibility) {
  const bool visible = visibility == CursorVisibility::kShown;
  // An unknown visibility differs from both values, so the sequence is then sent either way.
  if (cursorVisible_ != visible) {
    out += visible ? kShowCursor : kHideCursor;
    cursorVisible_ = visible;
  }
}

}  // namespace console
