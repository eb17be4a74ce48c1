#include "console/render/renderer.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string_view>
#include <vector>

#include "console/base/charset.h"
#include "console/base/cp437.h"
#include "console/base/vga_palette.h"
#include "console/render/abilities.h"

namespace console {

namespace {

constexpr std::string_view kTextSet = "\x1b(B";
constexpr std::string_view kLineSet = "\x1b(0";

// Writing fewer blanks than this at the end of a row is cheaper than erasing them.
constexpr int kBlanksWorthErasing = 3;
// A frame that changes fewer cells is painted without trying erases of the rest of the
// screen, which keeps small changes cheap to work out; a few erases are tried at most.
constexpr int kCellsWorthAnErase = 240;
constexpr int kErasesTried = 2;
constexpr std::size_t kErasesTriedPerRound = 100;
// Blanks of one background after a place, few of which an erase there cannot pay for.
constexpr int kBlanksWorthAnErase = 12;

// A cell the terminal may show anything in: equal to no cell of the screen.
constexpr Cell kUnknownCell{' ', 0xFF, 0xFF};
// The blank the terminal is cleared to: the PC console's own start-up colours.
constexpr Cell kClearBlank{' ', kLightGrey, kBlack};

// ANSI colour number of each console colour 0-7 (console blue is ANSI 4, and so on).
constexpr std::array<int, 8> kAnsiOrder = {0, 4, 2, 6, 1, 5, 3, 7};

// The 256-colour palette: a 6x6x6 cube at these levels from index 16, then 24 greys.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kFirstCubeIndex = 16;
constexpr int kFirstGreyIndex = 232;
constexpr int kPaletteSize = 256;

constexpr Rgb paletteColor(int index) {
  if (index < kFirstGreyIndex) {
    const int n = index - kFirstCubeIndex;
    return {kCubeLevels[static_cast<std::size_t>(n / 36)],
            kCubeLevels[static_cast<std::size_t>(n / 6 % 6)],
            kCubeLevels[static_cast<std::size_t>(n % 6)]};
  }
  const int grey = 8 + 10 * (index - kFirstGreyIndex);
  return {grey, grey, grey};
}

constexpr int squaredDistance(const Rgb& a, const Rgb& b) {
  return (a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) +
         (a.blue - b.blue) * (a.blue - b.blue);
}

// The palette's own colours 0-15 are the terminal's choice; the cube and the greys are
// fixed, so the nearest of them keeps the VGA contrast.
constexpr std::array<int, 16> nearestPaletteIndices() {
  std::array<int, 16> indices{};
  for (std::size_t color = 0; color < indices.size(); ++color) {
    int best = kFirstCubeIndex;
    for (int index = kFirstCubeIndex; index < kPaletteSize; ++index) {
      if (squaredDistance(paletteColor(index), kVgaPalette[color]) <
          squaredDistance(paletteColor(best), kVgaPalette[color])) {
        best = index;
      }
    }
    indices[color] = best;
  }
  return indices;
}
constexpr std::array<int, 16> kPaletteIndices = nearestPaletteIndices();

// A code page 437 terminal still acts on the control bytes 1-31 and 127, so their
// glyphs go out as the nearest printable code.
constexpr std::string_view kCp437ControlStandIns =
    " OO****\xF9\xDBo\xDB*****><|!PS\xDC|^v><\xC0-^v";
constexpr char kHouseStandIn = '^';
constexpr unsigned char kDelete = 0x7F;

// The nearest ASCII of the glyphs of codes 0-31 and 128-255.
constexpr std::string_view kAsciiControlStandIns = " OO****.#o#*****><|!PS_|^v><L-^v";
constexpr std::string_view kAsciiHighStandIns =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--//!<>"
    ".:#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++ _||\""
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
constexpr unsigned char kFirstHighCode = 0x80;
// Latin-1's printable characters beyond ASCII, the no-break space included.
constexpr char32_t kFirstLatin1Letter = 0xA0;
constexpr char32_t kLastLatin1Character = 0xFF;
// The shades and box lines 176-218 as symbols of the DEC special graphics set: the
// checkerboard and single lines (it has no double ones).
constexpr std::string_view kDecLineSymbols =
    "aaaxuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl";
constexpr unsigned char kFirstLineCode = 0xB0;
constexpr unsigned char kFullBlock = 0xDB;
// Bytes that show the same in the DEC special graphics set as in ASCII.
constexpr char kFirstLineSetByte = 0x5F;

bool isBlank(const Cell& cell) {
  return cell.glyph == ' ' || cell.glyph == 0;
}

// Whether a terminal with colours would show the two cells alike: a blank shows no
// foreground.
bool looksSame(const Cell& a, const Cell& b) {
  if (isBlank(a) && isBlank(b)) {
    return a.background == b.background;
  }
  return a == b;
}

std::string rgbParameters(int selector, const Rgb& rgb) {
  return std::to_string(selector) + ";2;" + std::to_string(rgb.red) + ';' +
         std::to_string(rgb.green) + ';' + std::to_string(rgb.blue);
}

std::string utf8Glyph(unsigned char code) {
  std::string utf8;
  appendUtf8(utf8, cp437ToUnicode(code));
  return utf8;
}

char cp437Glyph(unsigned char code) {
  if (code < kCp437ControlStandIns.size()) {
    return kCp437ControlStandIns[code];
  }
  return code == kDelete ? kHouseStandIn : static_cast<char>(code);
}

char asciiGlyph(unsigned char code) {
  if (code < kAsciiControlStandIns.size()) {
    return kAsciiControlStandIns[code];
  }
  if (code == kDelete) {
    return kHouseStandIn;
  }
  return code < kFirstHighCode ? static_cast<char>(code)
                               : kAsciiHighStandIns[code - kFirstHighCode];
}

// The Latin-1 byte of a glyph that Latin-1 has (é, £, ½, °, ...); the blank of code 0
// and ASCII stay ASCII.
std::optional<char> latin1Glyph(unsigned char code) {
  const char32_t character = cp437ToUnicode(code);
  if (character < kFirstLatin1Letter || character > kLastLatin1Character) {
    return std::nullopt;
  }
  return static_cast<char>(character);
}

bool isDecLine(unsigned char code) {
  return code >= kFirstLineCode && code - kFirstLineCode < static_cast<int>(kDecLineSymbols.size());
}

// The words of text in lines of at most width characters; a longer word is cut.
std::vector<std::string> wrapWords(std::string_view text, std::size_t width) {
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

// Asked for each cell of a changed row: inline, with colours the plain comparison.
inline bool Renderer::looksAlike(const Cell& shown, const Cell& wanted) const {
  if (options_.colors != ColorMode::kMono) {
    return looksSame(shown, wanted);
  }
  // Without colours only the glyph and its look show; the cell of an unknown terminal is
  // like none.
  if (shown == kUnknownCell) {
    return false;
  }
  if (isBlank(shown) && isBlank(wanted)) {
    return lookOf(shown).reverse == lookOf(wanted).reverse;
  }
  return shown.glyph == wanted.glyph && lookOf(shown) == lookOf(wanted);
}

// An ASCII terminal's full block goes out as a blank in its colour where a background
// can take that colour: it then shares the pen of the blanks and glyphs on that colour
// around it, where a reversed space needs a pen of its own. Asked where a cell is
// written or erased, not where cells are compared: what the terminal shows is kept as
// the screen's cells.
inline const Cell& Renderer::sentAs(const Cell& cell) const {
  if (cell.glyph != kFullBlock) [[likely]] {
    return cell;
  }
  const std::optional<Cell>& blank = solidBlanks_[cell.foreground];
  return blank ? *blank : cell;
}

Renderer::Renderer(RenderOptions options) {
  useOptions(options);
}

void Renderer::useOptions(RenderOptions options) {
  options_ = options;
  switchesGlyphSets_ = switchesGlyphSets();
  for (std::size_t code = 0; code < glyphs_.size(); ++code) {
    glyphs_[code] = glyphFor(static_cast<unsigned char>(code));
  }
  for (std::size_t color = 0; color < solidBlanks_.size(); ++color) {
    const auto shade = static_cast<std::uint8_t>(color);
    solidBlanks_[color] = glyphs_[kFullBlock].reversed && takesBackground(shade)
                              ? std::optional<Cell>(Cell{' ', shade, shade})
                              : std::nullopt;
  }
  if (glyphSet_ == GlyphSet::kLines) {
    invalidate();
  }
}

Renderer::Glyph Renderer::glyphFor(unsigned char code) const {
  switch (charsetRow(options_.charset).glyphs) {
    case GlyphEncoding::kUtf8:
      return Glyph{utf8Glyph(code)};
    case GlyphEncoding::kCp437:
      return Glyph{std::string(1, cp437Glyph(code))};
    case GlyphEncoding::kLatin1:
      if (const auto latin1 = latin1Glyph(code)) {
        return Glyph{std::string(1, *latin1), GlyphSet::kText};
      }
      break;
    case GlyphEncoding::kAscii:
      break;
  }
  return asciiGlyphFor(code);
}

Renderer::Glyph Renderer::asciiGlyphFor(unsigned char code) const {
  if (code == kFullBlock) {
    return Glyph{" ", GlyphSet::kEither, true};
  }
  if (options_.lines != LineDrawing::kDecGraphics) {
    return Glyph{std::string(1, asciiGlyph(code))};
  }
  if (isDecLine(code)) {
    return Glyph{std::string(1, kDecLineSymbols[code - kFirstLineCode]), GlyphSet::kLines};
  }
  const char ascii = asciiGlyph(code);
  return Glyph{std::string(1, ascii),
               ascii < kFirstLineSetByte ? GlyphSet::kEither : GlyphSet::kText};
}

void Renderer::invalidate() {
  cleared_ = false;
  pen_.reset();
  glyphSet_.reset();
  place_.reset();
  cursorVisible_.reset();
}

std::string Renderer::frame(const Screen& screen, bool showCursor) {
  std::string out;
  if (!showCursor) {
    setCursorVisibility(out, CursorVisibility::kHidden);
  }
  if (!cleared_) {
    clearTerminal(out);
  }
  // A glyph in the bottom right corner of a terminal that wraps at once would scroll the
  // whole screen: that cell is taken as shown, and left as it is.
  if (wrapsAtLastColumn()) {
    shown_.back().back() = screen.cell(kRows, kColumns);
  }
  const Place focus{screen.focus().row, std::min(screen.focus().column, kColumns)};
  const FrameStart start{out.size(), place_, pen_};
  paintRows(out, screen, focus.row, erasesWorthSending(screen, focus.row));
  returnToFocus(out, screen, focus, start);
  if (showCursor) {
    setCursorVisibility(out, CursorVisibility::kShown);
  }
  return out;
}

void Renderer::paintChangedRow(std::string& out, const Screen& screen, int row,
                               int eraseBelowFrom) {
  std::uint64_t& painted = painted_[static_cast<std::size_t>(row - 1)];
  if (painted != screen.rowStamp(row) || eraseBelowFrom <= kColumns) {
    paintRow(out, screen, row, eraseBelowFrom);
    painted = screen.rowStamp(row);
  }
}

std::string Renderer::leave() {
  std::string out = resetSequence();
  useGlyphSet(out, GlyphSet::kText);
  // Shown whatever the renderer believes: the shell needs it.
  if (options_.abilities.cursorVisibility) {
    appendSequence(out, Sequence::kShowCursor);
  }
  cursorVisible_ = true;
  out += cheapestMove(std::nullopt, Place{kRows, 1}, motion());
  pen_.reset();
  place_ = Place{kRows, 1};
  return out;
}

std::string Renderer::smallTerminalNotice(int rows, int columns) {
  invalidate();
  std::string out = resetSequence();
  designateGlyphSets(out);
  useGlyphSet(out, GlyphSet::kText);
  setCursorVisibility(out, CursorVisibility::kHidden);
  appendSequence(out, Sequence::kClearScreen);
  const std::vector<std::string> lines = smallTerminalNoticeLines(rows, columns);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += i == 0 ? "" : lineStart(options_.lineFeed);
    out += lines[i];
  }
  return out;
}

std::vector<std::string> smallTerminalNoticeLines(int rows, int columns) {
  const std::string notice = "This terminal has " + std::to_string(columns) + " columns and " +
                             std::to_string(rows) + " rows. The screen needs at least " +
                             std::to_string(kColumns) + " columns and " + std::to_string(kRows) +
                             " rows: please enlarge the window.";
  std::vector<std::string> lines =
      wrapWords(notice, static_cast<std::size_t>(std::max(columns, 1)));
  lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(rows, 1))));
  return lines;
}

void Renderer::clearTerminal(std::string& out) {
  usePen(out, kClearBlank);
  designateGlyphSets(out);
  appendSequence(out, Sequence::kClearScreen);
  const Cell erased = options_.backColorErase ? kClearBlank : kUnknownCell;
  for (Row& row : shown_) {
    row.fill(erased);
  }
  painted_.fill(0);
  place_ = Place{1, 1};
  cleared_ = true;
}

// The sets are designated once a clear; from then on each switch is one byte.
void Renderer::designateGlyphSets(std::string& out) {
  if (switchesGlyphSets_ && options_.abilities.shiftedLineSet) {
    out += kTextSet;
    appendSequence(out, Sequence::kDesignateLinesAsG1);
  }
}

// The focus row last: a reader that speaks what changed ends on it. No erase is sent
// from it, which would wipe the rows painted below.
void Renderer::paintRows(std::string& out, const Screen& screen, int lastRow,
                         const std::vector<EraseBelow>& erases, int firstRow) {
  for (int row = firstRow; row <= kRows; ++row) {
    if (row != lastRow) {
      paintChangedRow(out, screen, row, erasedFrom(erases, row));
    }
  }
  paintChangedRow(out, screen, lastRow, kColumns + 1);
}

// The column an erase starts at in the row, or kColumns + 1 where none does.
int Renderer::erasedFrom(const std::vector<EraseBelow>& erases, int row) {
  const auto erase = std::find_if(erases.begin(), erases.end(),
                                  [row](const EraseBelow& at) { return at.row == row; });
  return erase != erases.end() ? erase->column : kColumns + 1;
}

void Renderer::paintRow(std::string& out, const Screen& screen, int row, int eraseBelowFrom) {
  paintColumns(out, screen, row, 1, eraseBelowFrom);
  if (eraseBelowFrom <= kColumns) {
    eraseBelow(out, screen, row, eraseBelowFrom);
  }
  const int eraseFrom = eraseStart(screen, row);
  paintColumns(out, screen, row, std::min(eraseBelowFrom, eraseFrom), eraseFrom);
  if (eraseFrom <= kColumns) {
    eraseRest(out, screen, screen.cell(row, kColumns), row, eraseFrom);
  }
}

void Renderer::paintColumns(std::string& out, const Screen& screen, int row, int first, int end) {
  for (int column = nextChange(screen, row, first, end); column < end;
       column = nextChange(screen, row, column, end)) {
    column = paintRun(out, screen, row, column, end);
  }
}

// ED in the background of the cell at column: the rest of the screen blank in it, and
// the rows below to be looked at again.
void Renderer::eraseBelow(std::string& out, const Screen& screen, int row, int column) {
  moveTo(out, screen, Place{row, column});
  const std::uint8_t foreground = pen_ ? pen_->foreground : std::uint8_t{kLightGrey};
  usePen(out, Cell{' ', foreground, sentAs(screen.cell(row, column)).background});
  appendSequence(out, Sequence::kEraseBelow);
  const Cell blank{' ', pen_->foreground, pen_->background};
  Row& shown = shown_[static_cast<std::size_t>(row - 1)];
  std::fill(shown.begin() + column - 1, shown.end(), blank);
  for (int below = row + 1; below <= kRows; ++below) {
    shown_[static_cast<std::size_t>(below - 1)].fill(blank);
    painted_[static_cast<std::size_t>(below - 1)] = 0;
  }
}

// A frame that changes much of the screen may cost less with an ED or two in the
// background of much of what follows: each is tried, from the first row to the last,
// on a copy of the renderer, and kept where the frame comes out shorter. A trial paints
// on from the renderer as the frame with the erases chosen so far leaves it before the
// trial's row: the rows above come out the same in every trial.
std::vector<Renderer::EraseBelow> Renderer::erasesWorthSending(const Screen& screen,
                                                               int lastRow) const {
  std::vector<EraseBelow> chosen;
  if (options_.colors == ColorMode::kMono || !options_.backColorErase ||
      !options_.abilities.eraseBelow || changedCells(screen) < kCellsWorthAnErase) {
    return chosen;
  }
  std::size_t best = frameLength(screen, lastRow, chosen);
  for (int round = 0; round < kErasesTried; ++round) {
    std::optional<EraseBelow> better;
    const int firstRow = chosen.empty() ? 1 : chosen.back().row + 1;
    // The places followed by the most blanks of their background, first.
    std::vector<std::pair<int, EraseBelow>> places;
    for (int row = firstRow; row <= kRows; ++row) {
      if (row != lastRow) {
        for (const auto& [gain, column] : eraseColumns(screen, row)) {
          places.emplace_back(gain, EraseBelow{row, column});
        }
      }
    }
    std::stable_sort(places.begin(), places.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    places.resize(std::min<std::size_t>(places.size(), kErasesTriedPerRound));
    const std::vector<std::size_t> lengths = trialLengths(screen, lastRow, chosen, places);
    for (std::size_t trial = 0; trial < places.size(); ++trial) {
      if (lengths[trial] < best) {
        best = lengths[trial];
        better = places[trial].second;
      }
    }
    if (!better) {
      break;
    }
    chosen.push_back(*better);
  }
  return chosen;
}

// The frame with the erases chosen so far is painted row by row once, in a copy of the
// renderer; each trial, taken in the order of its row, paints on from a copy of that as
// it stands before the trial's row.
std::vector<std::size_t> Renderer::trialLengths(
    const Screen& screen, int lastRow, const std::vector<EraseBelow>& chosen,
    const std::vector<std::pair<int, EraseBelow>>& places) const {
  std::vector<std::size_t> order(places.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&places](std::size_t a, std::size_t b) {
    return places[a].second.row < places[b].second.row;
  });
  std::vector<std::size_t> lengths(places.size());
  Renderer painter = *this;
  std::string painted;
  int nextRow = 1;
  for (const std::size_t index : order) {
    const EraseBelow& place = places[index].second;
    for (; nextRow < place.row; ++nextRow) {
      if (nextRow != lastRow) {
        painter.paintChangedRow(painted, screen, nextRow, erasedFrom(chosen, nextRow));
      }
    }
    std::vector<EraseBelow> trial = chosen;
    trial.push_back(place);
    Renderer trialPainter = painter;
    std::string rest;
    trialPainter.paintRows(rest, screen, lastRow, trial, place.row);
    lengths[index] = painted.size() + rest.size();
  }
  return lengths;
}

std::size_t Renderer::frameLength(const Screen& screen, int lastRow,
                                  const std::vector<EraseBelow>& erases) const {
  Renderer trial = *this;
  std::string out;
  trial.paintRows(out, screen, lastRow, erases);
  return out.size();
}

// The first changed column of each background among the row's changed cells, where
// enough blanks of it follow for an erase there to pay.
std::vector<std::pair<int, int>> Renderer::eraseColumns(const Screen& screen, int row) const {
  std::vector<std::pair<int, int>> columns;  // gain, column
  std::array<bool, 256> seen{};
  for (int column = 1; column <= kColumns; ++column) {
    const Cell& cell = screen.cell(row, column);
    if (seen[cell.background] || !differs(screen, row, column)) {
      continue;
    }
    seen[cell.background] = true;
    int gain = 0;
    for (int r = row; r <= kRows; ++r) {
      for (int c = r == row ? column : 1; c <= kColumns; ++c) {
        const Cell& later = screen.cell(r, c);
        gain += isBlank(later) && later.background == cell.background ? 1 : 0;
      }
    }
    if (gain >= kBlanksWorthAnErase) {
      columns.emplace_back(gain, column);
    }
  }
  return columns;
}

int Renderer::changedCells(const Screen& screen) const {
  int rows = 0;
  for (int row = 1; row <= kRows; ++row) {
    rows += painted_[static_cast<std::size_t>(row - 1)] != screen.rowStamp(row) ? 1 : 0;
  }
  // Too few rows changed to hold enough cells: not looked at cell by cell.
  if (rows * kColumns < kCellsWorthAnErase) {
    return 0;
  }
  int changed = 0;
  for (int row = 1; row <= kRows; ++row) {
    if (painted_[static_cast<std::size_t>(row - 1)] != screen.rowStamp(row)) {
      for (int column = 1; column <= kColumns; ++column) {
        changed += differs(screen, row, column) ? 1 : 0;
      }
    }
  }
  return changed;
}

int Renderer::nextChange(const Screen& screen, int row, int first, int end) const {
  int column = first;
  while (column < end && !differs(screen, row, column)) {
    ++column;
  }
  return column;
}

int Renderer::runEnd(const Screen& screen, int row, int first, int end) const {
  const Cell& cell = screen.cell(row, first);
  int last = first;
  for (int column = first + 1; column < end && looksAlike(screen.cell(row, column), cell);
       ++column) {
    if (differs(screen, row, column)) {
      last = column;
    }
  }
  return last;
}

// A run of one glyph is repeated (REP) or, for blanks, erased (ECH) where that is
// cheaper than writing it, the move to the next change included.
int Renderer::paintRun(std::string& out, const Screen& screen, int row, int changed, int end) {
  const Cell& cell = screen.cell(row, changed);
  const TerminalAbilities& abilities = options_.abilities;
  const bool canErase =
      isBlank(sentAs(cell)) && options_.backColorErase && abilities.eraseCharacters;
  // Neither repeated nor erased: the run need not be looked for.
  if (!abilities.repeat && !canErase) {
    return writeSpan(out, screen, row, changed, end);
  }
  const int first = abilities.repeat ? runStart(screen, row, changed) : changed;
  int last = runEnd(screen, row, first, end);
  if (abilities.repeat && end > kColumns && repeatsToRowEnd(screen, row, last)) {
    last = kColumns;
  }
  // Some terminals (libvterm 0.1) take a REP that leaves the cursor in the last column
  // as one that filled it, and wrap the next glyph.
  if (last == kColumns - 1) {
    --last;
  }
  const int count = last - first + 1;
  if (count <= 1 || last < changed) {
    return writeSpan(out, screen, row, changed, end);
  }
  const std::size_t glyphBytes = glyphs_[cell.glyph].bytes.size();
  const int next = nextChange(screen, row, last + 1, end);
  // Where the cursor goes after the run: the next change, or the erase that ends the row.
  const std::optional<Place> after =
      next <= kColumns ? std::optional<Place>(Place{row, next}) : std::nullopt;
  auto moveCost = [&](Place from) {
    return after ? cheapestMoveLength(from, *after, motion()) : 0;
  };
  // REP always has its count; ECH only one other than 1.
  const std::size_t moveAfterRun = moveCost({row, last + 1});
  // From first, where the run may start earlier than its first change.
  const std::size_t arrival = first == changed ? 0 : arrivalLength(Place{row, first});
  const std::size_t written = (first == changed ? 0 : arrivalLength(Place{row, changed})) +
                              glyphBytes * static_cast<std::size_t>(last - changed + 1) +
                              moveAfterRun;
  const std::size_t repeated =
      abilities.repeat
          ? arrival + glyphBytes + sequenceLength(Sequence::kRepeat, count - 1) + moveAfterRun
          : written;
  const std::size_t erased =
      canErase
          ? arrival + sequenceLength(Sequence::kEraseCharacters, count) + moveCost({row, first})
          : written;
  if (erased < written && erased < repeated) {
    eraseCells(out, screen, row, first, last);
  } else if (repeated < written) {
    repeatCell(out, screen, row, first, last);
  } else {
    return writeSpan(out, screen, row, changed, end);
  }
  return next;
}

// The unchanged cells alike the changed one before it are painted again where the cursor
// reaches the first of them for less: a row below a full one starts through the wrap.
int Renderer::runStart(const Screen& screen, int row, int changed) const {
  const Cell& cell = screen.cell(row, changed);
  int start = changed;
  while (start > 1 && !differs(screen, row, start - 1) &&
         looksAlike(screen.cell(row, start - 1), cell)) {
    --start;
  }
  if (start == changed || !place_) {
    return changed;
  }
  // The count of the REP may take one digit more.
  return arrivalLength(Place{row, start}) + 1 < arrivalLength(Place{row, changed}) ? start
                                                                                   : changed;
}

// Whether a run ending at last, which the row's unchanged cells alike it follow up to
// its end and nothing changed after, is better repeated up to the row's end: the cursor
// then waits to wrap, and the next row may start through it.
bool Renderer::repeatsToRowEnd(const Screen& screen, int row, int last) const {
  const Cell& cell = screen.cell(row, last);
  for (int column = last + 1; column <= kColumns; ++column) {
    if (differs(screen, row, column) || !looksAlike(screen.cell(row, column), cell)) {
      return false;
    }
  }
  if (last == kColumns || row == kRows || !options_.abilities.autoWrap ||
      terminalColumns_ != kColumns) {
    return false;
  }
  const int next = nextChange(screen, row + 1, 1, kColumns + 1);
  if (next > kColumns || painted_[static_cast<std::size_t>(row)] == screen.rowStamp(row + 1)) {
    return false;
  }
  const Place target{row + 1, next};
  // A row start is reached by the wrap where the cells before the change repeat it.
  int start = next;
  while (start > 1 && !differs(screen, row + 1, start - 1) &&
         looksAlike(screen.cell(row + 1, start - 1), screen.cell(row + 1, next))) {
    --start;
  }
  const std::size_t wrapped =
      start == 1 ? 0 : cheapestMoveLength(Place{row, kColumns + 1}, target, motion());
  // One more digit of the REP's count at most.
  return wrapped + 1 < cheapestMoveLength(Place{row, last + 1}, target, motion());
}

std::size_t Renderer::arrivalLength(Place target) const {
  return wrapsInto(target) ? 0 : cheapestMoveLength(placeForMoves(), target, motion());
}

// The changed cells from first on, one after the other, up to the start of a run.
int Renderer::writeSpan(std::string& out, const Screen& screen, int row, int first, int end) {
  moveTo(out, screen, Place{row, first}, Arrival::kForGlyph);
  int column = first;
  do {
    writeCell(out, screen.cell(row, column), row, column);
    ++column;
  } while (
      column < end && differs(screen, row, column) &&
      !(column + 1 < end && looksAlike(screen.cell(row, column + 1), screen.cell(row, column))));
  return column;
}

void Renderer::repeatCell(std::string& out, const Screen& screen, int row, int first, int last) {
  moveTo(out, screen, Place{row, first}, Arrival::kForGlyph);
  writeCell(out, screen.cell(row, first), row, first);
  appendSequence(out, Sequence::kRepeat, last - first);
  Row& shown = shown_[static_cast<std::size_t>(row - 1)];
  for (int column = first + 1; column <= last; ++column) {
    shown[static_cast<std::size_t>(column - 1)] = screen.cell(row, column);
  }
  place_ = Place{row, last + 1};
}

void Renderer::eraseCells(std::string& out, const Screen& screen, int row, int first, int last) {
  const Cell& blank = screen.cell(row, first);
  moveTo(out, screen, Place{row, first});
  usePen(out, blank);
  appendSequence(out, Sequence::kEraseCharacters, last - first + 1);
  Row& shown = shown_[static_cast<std::size_t>(row - 1)];
  std::fill(shown.begin() + first - 1, shown.begin() + last, blank);
}

int Renderer::eraseStart(const Screen& screen, int row) const {
  const Cell& last = sentAs(screen.cell(row, kColumns));
  // A terminal erases in the background colour in force, never in reverse video.
  if (!options_.backColorErase || !isBlank(last) || lookOf(last).reverse) {
    return kColumns + 1;
  }
  int start = kColumns;
  while (start > 1 && isBlank(sentAs(screen.cell(row, start - 1))) &&
         sentAs(screen.cell(row, start - 1)).background == last.background) {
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
  return !looksAlike(
      shown_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)],
      screen.cell(row, column));
}

void Renderer::writeCell(std::string& out, const Cell& cell, int row, int column) {
  const Glyph& glyph = glyphs_[cell.glyph];
  usePen(out, cell);
  useGlyphSet(out, glyph.set);
  out += glyph.bytes;
  shown_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = cell;
  place_ = Place{row, column + 1};
}

// Where the cursor is, as far as a move can count on it. Past the last column of a
// terminal that wraps at once it is on the next row already, or still waiting to wrap
// where the terminal does after all: only a CUP, or a glyph for the next row's start,
// is right either way.
std::optional<Renderer::Place> Renderer::placeForMoves() const {
  if (place_ && place_->column > kColumns && wrapsAtLastColumn()) {
    return std::nullopt;
  }
  return place_;
}

bool Renderer::wrapsAtLastColumn() const {
  return options_.abilities.wrapsAtOnce && terminalColumns_ == kColumns;
}

void Renderer::eraseRest(std::string& out, const Screen& screen, const Cell& blank, int row,
                         int column) {
  moveTo(out, screen, Place{row, column});
  usePen(out, blank);
  appendSequence(out, Sequence::kEraseLine);
  // Each shows as the screen has it, the full blocks among the blanks included.
  Row& shown = shown_[static_cast<std::size_t>(row - 1)];
  for (int erased = column; erased <= kColumns; ++erased) {
    shown[static_cast<std::size_t>(erased - 1)] = screen.cell(row, erased);
  }
}

void Renderer::moveTo(std::string& out, const Screen& screen, Place target, Arrival arrival) {
  if (place_ == target) {
    return;
  }
  out += bestMove(screen, target, arrival);
  place_ = target;
}

// Whether a glyph written now lands at target by wrapping from the row above's last
// column.
bool Renderer::wrapsInto(Place target) const {
  return (options_.abilities.autoWrap || options_.abilities.wrapsAtOnce) &&
         terminalColumns_ == kColumns && place_ && *place_ == Place{target.row - 1, kColumns + 1} &&
         target.column == 1;
}

std::string Renderer::bestMove(const Screen& screen, Place target, Arrival arrival) const {
  if (arrival == Arrival::kForGlyph && wrapsInto(target)) {
    return {};
  }
  const std::optional<Place> from = placeForMoves();
  std::string best = cheapestMove(from, target, motion());
  if (!from || target.column == 1) {
    return best;
  }
  // A cell written again costs a byte at least.
  auto mayBeShorter = [&best](int cells) { return static_cast<std::size_t>(cells) < best.size(); };
  if (from->row == target.row && from->column < target.column &&
      mayBeShorter(target.column - from->column)) {
    // Writing the unchanged cells in between again moves the cursor too.
    if (auto cells = rewrite(screen, target.row, from->column, target.column - 1);
        cells && cells->size() < best.size()) {
      best = std::move(*cells);
    }
  }
  const Place rowStart{target.row, 1};
  if (!mayBeShorter(target.column - 1)) {
    return best;
  }
  if (auto cells = rewrite(screen, target.row, 1, target.column - 1)) {
    const std::string start = wrapsInto(rowStart) ? "" : cheapestMove(from, rowStart, motion());
    if (start.size() + cells->size() < best.size()) {
      best = start + *cells;
    }
  }
  return best;
}

CursorMotion Renderer::motion() const {
  return CursorMotion{options_.lineFeed, options_.abilities.columnAndRowAddress};
}

std::optional<std::string> Renderer::rewrite(const Screen& screen, int row, int first,
                                             int last) const {
  std::string out;
  const Row& shown = shown_[static_cast<std::size_t>(row - 1)];
  for (int column = first; column <= last; ++column) {
    const Cell& cell = screen.cell(row, column);
    const Glyph& glyph = glyphs_[cell.glyph];
    if (!looksAlike(shown[static_cast<std::size_t>(column - 1)], cell) || !penFits(cell) ||
        !glyphSetFits(glyph.set)) {
      return std::nullopt;
    }
    out += glyph.bytes;
  }
  return out;
}

bool Renderer::penFits(const Cell& screenCell) const {
  if (!pen_) {
    return false;
  }
  const Cell& cell = sentAs(screenCell);
  if (options_.colors == ColorMode::kMono) {
    const MonoLook look = lookOf(cell);
    // Bold shows on no blank; underline and reverse video do.
    return isBlank(cell) ? pen_->look.reverse == look.reverse && !pen_->look.underline
                         : pen_->look == look;
  }
  if (pen_->background != cell.background) {
    return false;
  }
  if (isBlank(cell)) {
    return !pen_->reversed;
  }
  return pen_->foreground == cell.foreground && pen_->reversed == reversed(cell);
}

// Without colours a block can only be reversed; eight and sixteen colours have no bright
// backgrounds.
bool Renderer::takesBackground(std::uint8_t color) const {
  switch (options_.colors) {
    case ColorMode::kMono:
      return false;
    case ColorMode::k8:
    case ColorMode::k16:
      return color < kAnsiOrder.size();
    case ColorMode::k256:
    case ColorMode::k24Bit:
      return color < kVgaPalette.size();
  }
  return false;
}

bool Renderer::reversed(const Cell& cell) const {
  return !isBlank(cell) && glyphs_[cell.glyph].reversed;
}

MonoLook Renderer::lookOf(const Cell& cell) const {
  if (options_.colors != ColorMode::kMono) {
    return MonoLook{};
  }
  return monoLookOf(cell, reversed(cell) ? GlyphInversion::kInverted : GlyphInversion::kNone);
}

bool Renderer::endsAnAttribute(const Pen& from, const Pen& to) const {
  if (options_.colors == ColorMode::kMono) {
    return (from.look.bold && !to.look.bold) || (from.look.underline && !to.look.underline) ||
           (from.look.reverse && !to.look.reverse);
  }
  const bool boldEnds =
      options_.colors == ColorMode::k8 && from.foreground >= 8 && to.foreground < 8;
  return boldEnds || (from.reversed && !to.reversed);
}

bool Renderer::glyphSetFits(GlyphSet set) const {
  return set == GlyphSet::kEither || glyphSet_ == set;
}

// Only an ASCII terminal that draws lines is ever switched to the line set; any other
// is left with the set it has.
void Renderer::useGlyphSet(std::string& out, GlyphSet set) {
  if (!switchesGlyphSets_ || glyphSetFits(set)) {
    return;
  }
  if (options_.abilities.shiftedLineSet) {
    appendSequence(out, set == GlyphSet::kLines ? Sequence::kShiftOut : Sequence::kShiftIn);
  } else {
    out += set == GlyphSet::kLines ? kLineSet : kTextSet;
  }
  glyphSet_ = set;
}

bool Renderer::switchesGlyphSets() const {
  const GlyphEncoding glyphs = charsetRow(options_.charset).glyphs;
  return (glyphs == GlyphEncoding::kAscii || glyphs == GlyphEncoding::kLatin1) &&
         options_.lines == LineDrawing::kDecGraphics;
}

void Renderer::usePen(std::string& out, const Cell& screenCell) {
  if (penFits(screenCell)) {
    return;
  }
  const Cell& cell = sentAs(screenCell);
  // A blank needs only its background; the foreground in force may stay.
  Pen wanted{pen_ && isBlank(cell) ? pen_->foreground : cell.foreground, cell.background,
             reversed(cell), lookOf(cell)};
  if (options_.colors == ColorMode::kMono && pen_ && isBlank(cell)) {
    // Nor does bold show on a blank: it stays where ending it would cost more.
    Pen keepingBold = wanted;
    keepingBold.look.bold = pen_->look.bold;
    if (sgrParameters(pen_, keepingBold).size() < sgrParameters(pen_, wanted).size()) {
      wanted = keepingBold;
    }
  }
  out += kCsi;
  out += sgrParameters(pen_, wanted);
  out += 'm';
  pen_ = wanted;
}

// An xterm-like terminal takes ECMA-48's empty parameter for the reset; an ANSI.SYS-level
// one is sent its 0.
std::string_view Renderer::resetParameter() const {
  return options_.abilities.attributesOff ? "" : "0";
}

std::string Renderer::resetSequence() const {
  return std::string{kCsi} + std::string{resetParameter()} + 'm';
}

// The shorter of the changes alone and a reset followed by all the pen sets; only the
// reset where the terminal cannot end an attribute by itself.
std::string Renderer::sgrParameters(std::optional<Pen> from, const Pen& to) const {
  std::string reset{resetParameter()};
  if (const std::string all = changeParameters(std::nullopt, to); !all.empty()) {
    reset += ';';
    reset += all;
  }
  if (!from || (!options_.abilities.attributesOff && endsAnAttribute(*from, to))) {
    // Also ends any bold, underline or reverse left over from before the program.
    return reset;
  }
  std::string changes = changeParameters(from, to);
  return reset.size() < changes.size() ? reset : changes;
}

// From nullopt: what the pen has beyond a reset's.
std::string Renderer::changeParameters(std::optional<Pen> from, const Pen& to) const {
  if (options_.colors == ColorMode::kMono) {
    return monoParameters(from ? from->look : MonoLook{}, to.look);
  }
  std::string out;
  auto add = [&out](const std::string& parameter) {
    if (!parameter.empty()) {
      out += out.empty() ? "" : ";";
      out += parameter;
    }
  };
  if (to.reversed != (from && from->reversed)) {
    add(to.reversed ? "7" : "27");
  }
  if (!from || from->foreground != to.foreground) {
    add(foregroundParameters(from, to));
  }
  if (!from || from->background != to.background) {
    add(backgroundParameters(to.background));
  }
  return out;
}

std::string Renderer::foregroundParameters(std::optional<Pen> from, Pen to) const {
  const int color = to.foreground;
  const int ansi = kAnsiOrder[static_cast<std::size_t>(color % 8)];
  switch (options_.colors) {
    case ColorMode::k24Bit:
      return rgbParameters(38, kVgaPalette[static_cast<std::size_t>(color)]);
    case ColorMode::k256:
      return "38;5;" + std::to_string(kPaletteIndices[static_cast<std::size_t>(color)]);
    case ColorMode::k16:
      return std::to_string((color < 8 ? 30 : 90) + ansi);
    case ColorMode::k8:
    case ColorMode::kMono:
      break;
  }
  // Eight colours: a bright one is bold in its base colour.
  const bool bright = color >= 8;
  std::string out;
  if (bright != (from && from->foreground >= 8)) {
    out = bright ? "1" : "22";
  }
  if (!from || from->foreground % 8 != color % 8) {
    out += out.empty() ? "" : ";";
    out += std::to_string(30 + ansi);
  }
  return out;
}

std::string Renderer::backgroundParameters(int color) const {
  switch (options_.colors) {
    case ColorMode::k24Bit:
      return rgbParameters(48, kVgaPalette[static_cast<std::size_t>(color)]);
    case ColorMode::k256:
      return "48;5;" + std::to_string(kPaletteIndices[static_cast<std::size_t>(color)]);
    case ColorMode::k16:
    case ColorMode::k8:
    case ColorMode::kMono:
      break;
  }
  return std::to_string(40 + kAnsiOrder[static_cast<std::size_t>(color)]);
}

// The cursor, shown or hidden, ends every frame at the focus. When the frame began
// there, saving the cursor before and restoring it after (DECSC, DECRC) may come
// cheaper than the move back; the restore also brings back the colours in force then,
// so what it costs to set them again counts against it. The cursor due in column 81 is
// shown in column 80, where a terminal waiting to wrap after the last column already
// shows it.
void Renderer::returnToFocus(std::string& out, const Screen& screen, Place focus,
                             const FrameStart& start) {
  const bool waitingToWrap =
      place_ == Place{focus.row, kColumns + 1} && focus.column == kColumns && !wrapsAtLastColumn();
  if (waitingToWrap || place_ == focus) {
    return;
  }
  if (!savedCursorReturns(focus, start)) {
    moveTo(out, screen, focus);
    return;
  }
  std::string move = bestMove(screen, focus, Arrival::kForErase);
  const std::size_t saveAndRestore = sequenceLength(Sequence::kSaveCursor) +
                                     sequenceLength(Sequence::kRestoreCursor) +
                                     penRestoreLength(start);
  if (saveAndRestore < move.size()) {
    out.insert(start.length, sequenceBytes(Sequence::kSaveCursor));
    appendSequence(out, Sequence::kRestoreCursor);
    pen_ = start.pen;
    place_ = focus;
    return;
  }
  out += move;
  place_ = focus;
}

// Only where no character set is switched: terminals differ in whether DECRC restores it.
bool Renderer::savedCursorReturns(Place focus, const FrameStart& start) const {
  return options_.abilities.saveCursor && !switchesGlyphSets_ && start.place == focus &&
         start.pen.has_value() && pen_.has_value();
}

std::size_t Renderer::penRestoreLength(const FrameStart& start) const {
  if (*pen_ == *start.pen) {
    return 0;
  }
  return kCsi.size() + sgrParameters(start.pen, *pen_).size() + 1;
}

// A terminal that cannot hide the cursor shows it throughout.
void Renderer::setCursorVisibility(std::string& out, CursorVisibility visibility) {
  const bool visible = visibility == CursorVisibility::kShown;
  if (cursorVisible_ != visible && options_.abilities.cursorVisibility) {
    appendSequence(out, visible ? Sequence::kShowCursor : Sequence::kHideCursor);
  }
  cursorVisible_ = visible;
}

}  // namespace console
