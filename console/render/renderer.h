// Turns the screen model into the bytes that bring a host terminal from the last frame
// it was sent to the current one. Sequences that xterm, tmux, GNU screen and the Linux
// console all understand (CUP, SGR, ED, EL, CR, LF, BS, the relative moves, cursor
// show/hide and, for an ASCII terminal, the choice of the DEC special graphics set for
// box lines), and those the terminal's entry offers besides (TerminalAbilities), each
// written through its row of console/render/abilities.h.
//
// The renderer keeps what the terminal shows (cells, colours in force, cursor place and
// visibility) so that each frame writes only the cells that changed, with the cheapest
// moves, and looks only at the rows the screen changed since. It does no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/base/output_modes.h"
#include "console/render/abilities.h"
#include "console/render/cursor_moves.h"
#include "console/render/mono_look.h"
#include "console/screen/screen.h"

namespace console {

struct RenderOptions {
  ColorMode colors = ColorMode::k16;
  // The screen model stays code page 437 whatever the terminal's character set.
  Charset charset = Charset::kUtf8;
  // How box lines reach an ASCII terminal.
  LineDrawing lines = LineDrawing::kDecGraphics;
  // Erasing fills cells with the background in force (back-colour erase). A terminal
  // without it erases to its own default colours, so blanks must be written as spaces.
  bool backColorErase = true;
  // What the terminal's entry offers besides the sequences every terminal knows.
  TerminalAbilities abilities{};
  // What an LF does on its way: the host knows whether its driver adds a CR.
  LineFeed lineFeed = LineFeed::kMovesDown;
};

// The words of the notice of a terminal smaller than the screen, wrapped into
// rows x columns; every host shows the same.
[[nodiscard]] std::vector<std::string> smallTerminalNoticeLines(int rows, int columns);

class Renderer {
 public:
  explicit Renderer(RenderOptions options);

  // Forgets what the terminal shows: the next frame clears it and paints every cell.
  void invalidate();
  // The terminal turned out to want other bytes: the next frames are written as the
  // options say, over what it shows, which keeps its cells where no line set is in
  // force.
  void useOptions(RenderOptions options);
  // The terminal's width: only on one exactly as wide as the screen does a glyph after
  // the last column start the next row.
  void setTerminalColumns(int columns) { terminalColumns_ = columns; }
  // The bytes that make the terminal show the screen; empty when nothing changed. The
  // hardware cursor ends at the screen's focus (Screen::focus), visible only with
  // showCursor.
  [[nodiscard]] std::string frame(const Screen& screen, bool showCursor);
  // Default colours, the cursor visible on row 25, column 1: the shell continues below
  // the drawing without scrolling it away.
  [[nodiscard]] std::string leave();
  // Replaces whatever the terminal shows with a notice that it is smaller than the
  // screen, fitted into rows x columns.
  [[nodiscard]] std::string smallTerminalNotice(int rows, int columns);

 private:
  struct Pen {
    std::uint8_t foreground;
    std::uint8_t background;
    bool reversed;  // an ASCII terminal's full block: a space in reverse video
    MonoLook look;  // what a terminal without colours shows instead
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  // The character set in force (G0) that a glyph's bytes need on an ASCII terminal
  // with line drawing; bytes 0x20-0x5E look alike in both.
  enum class GlyphSet : std::uint8_t { kEither, kText, kLines };
  struct Glyph {
    std::string bytes;
    GlyphSet set = GlyphSet::kEither;
    bool reversed = false;
  };
  using Place = CursorPlace;
  using Row = std::array<Cell, kColumns>;
  // What follows a move: only a glyph may wrap from the last column to the next row.
  enum class Arrival { kForGlyph, kForErase };

  [[nodiscard]] Glyph glyphFor(unsigned char code) const;
  // The 7-bit stand-in of a glyph, through the DEC line set where it is in use.
  [[nodiscard]] Glyph asciiGlyphFor(unsigned char code) const;
  void clearTerminal(std::string& out);
  void designateGlyphSets(std::string& out);
  // Where an ED is sent: the rest of the screen erased from there.
  struct EraseBelow {
    int row;
    int column;
  };
  // The rows from firstRow on, the focus row last.
  void paintRows(std::string& out, const Screen& screen, int lastRow,
                 const std::vector<EraseBelow>& erases, int firstRow = 1);
  [[nodiscard]] static int erasedFrom(const std::vector<EraseBelow>& erases, int row);
  // The length of the frame with the erases chosen and each place's erase besides.
  [[nodiscard]] std::vector<std::size_t> trialLengths(
      const Screen& screen, int lastRow, const std::vector<EraseBelow>& chosen,
      const std::vector<std::pair<int, EraseBelow>>& places) const;
  // With an ED from eraseBelowFrom, where that is a column of the row.
  void paintRow(std::string& out, const Screen& screen, int row, int eraseBelowFrom);
  void paintColumns(std::string& out, const Screen& screen, int row, int first, int end);
  void eraseBelow(std::string& out, const Screen& screen, int row, int column);
  [[nodiscard]] std::vector<EraseBelow> erasesWorthSending(const Screen& screen, int lastRow) const;
  [[nodiscard]] std::size_t frameLength(const Screen& screen, int lastRow,
                                        const std::vector<EraseBelow>& erases) const;
  // Each place worth an erase in the row: how many blanks of its background follow, its
  // column.
  [[nodiscard]] std::vector<std::pair<int, int>> eraseColumns(const Screen& screen, int row) const;
  [[nodiscard]] int changedCells(const Screen& screen) const;
  // Paints the changed cell at first, or the run from it; returns a column after what
  // was painted, from which the next change is looked for.
  int paintRun(std::string& out, const Screen& screen, int row, int changed, int end);
  // Where a run of one glyph whose first change is at `changed` is best started.
  [[nodiscard]] int runStart(const Screen& screen, int row, int changed) const;
  [[nodiscard]] bool repeatsToRowEnd(const Screen& screen, int row, int last) const;
  // The bytes of the move that takes the cursor to target for a glyph.
  [[nodiscard]] std::size_t arrivalLength(Place target) const;
  int writeSpan(std::string& out, const Screen& screen, int row, int first, int end);
  void writeCell(std::string& out, const Cell& cell, int row, int column);
  // Columns first..last all look like their first cell.
  void repeatCell(std::string& out, const Screen& screen, int row, int first, int last);
  void eraseCells(std::string& out, const Screen& screen, int row, int first, int last);
  void eraseRest(std::string& out, const Screen& screen, const Cell& blank, int row, int column);
  void moveTo(std::string& out, const Screen& screen, Place target,
              Arrival arrival = Arrival::kForErase);
  [[nodiscard]] std::string bestMove(const Screen& screen, Place target, Arrival arrival) const;
  [[nodiscard]] bool wrapsInto(Place target) const;
  [[nodiscard]] bool wrapsAtLastColumn() const;
  [[nodiscard]] std::optional<Place> placeForMoves() const;
  // The last column of the run of cells that look like the one at first, up to the last
  // of them that changed, before end.
  [[nodiscard]] int runEnd(const Screen& screen, int row, int first, int end) const;
  // The next changed column from first on before end, or end.
  [[nodiscard]] int nextChange(const Screen& screen, int row, int first, int end) const;
  void usePen(std::string& out, const Cell& cell);
  void useGlyphSet(std::string& out, GlyphSet set);
  // What the cursor's way back to the focus compares with: where the frame's bytes
  // after the clear began, and the place and colours in force there.
  struct FrameStart {
    std::size_t length;
    std::optional<Place> place;
    std::optional<Pen> pen;
  };
  void paintChangedRow(std::string& out, const Screen& screen, int row, int eraseBelowFrom);
  void returnToFocus(std::string& out, const Screen& screen, Place focus, const FrameStart& start);
  [[nodiscard]] bool savedCursorReturns(Place focus, const FrameStart& start) const;
  [[nodiscard]] std::size_t penRestoreLength(const FrameStart& start) const;
  enum class CursorVisibility { kHidden, kShown };
  void setCursorVisibility(std::string& out, CursorVisibility visibility);

  // The unchanged cells first..last of a row as they are written again, when the
  // colours in force fit them all.
  [[nodiscard]] std::optional<std::string> rewrite(const Screen& screen, int row, int first,
                                                   int last) const;
  // Where one EL can take over the rest of a row: from the first changed blank of the
  // blanks in one background that end the row, when enough of them changed; else
  // kColumns + 1.
  [[nodiscard]] int eraseStart(const Screen& screen, int row) const;
  // Whether the terminal shows the cell otherwise than the screen has it.
  [[nodiscard]] bool differs(const Screen& screen, int row, int column) const;
  [[nodiscard]] bool penFits(const Cell& cell) const;
  // Whether the terminal shows a cell written as `shown` as the screen has `wanted`.
  [[nodiscard]] bool looksAlike(const Cell& shown, const Cell& wanted) const;
  // Whether going from one pen to the other turns off bold, underline or reverse video.
  [[nodiscard]] bool endsAnAttribute(const Pen& from, const Pen& to) const;
  [[nodiscard]] bool glyphSetFits(GlyphSet set) const;
  [[nodiscard]] bool switchesGlyphSets() const;
  [[nodiscard]] CursorMotion motion() const;
  [[nodiscard]] bool reversed(const Cell& cell) const;
  // The cell as it goes out: a full block may go as a blank in its colour.
  [[nodiscard]] const Cell& sentAs(const Cell& cell) const;
  // Whether a blank's background can show the colour.
  [[nodiscard]] bool takesBackground(std::uint8_t color) const;
  // The cell's look without colours; the default look when colours are sent.
  [[nodiscard]] MonoLook lookOf(const Cell& cell) const;
  [[nodiscard]] std::string_view resetParameter() const;
  [[nodiscard]] std::string resetSequence() const;
  [[nodiscard]] std::string sgrParameters(std::optional<Pen> from, const Pen& to) const;
  [[nodiscard]] std::string changeParameters(std::optional<Pen> from, const Pen& to) const;
  [[nodiscard]] std::string foregroundParameters(std::optional<Pen> from, Pen to) const;
  [[nodiscard]] std::string backgroundParameters(int color) const;

  RenderOptions options_;
  bool switchesGlyphSets_ = false;  // asked for every glyph written
  std::array<Glyph, 256> glyphs_;
  // Per colour: the blank a full block in it goes out as, where a background shows it.
  std::array<std::optional<Cell>, 256> solidBlanks_{};
  std::optional<GlyphSet> glyphSet_;  // unknown after an invalidate
  std::array<Row, kRows> shown_{};
  // The screen's stamp of each row as last painted; 0: the row must be looked at.
  std::array<std::uint64_t, kRows> painted_{};
  std::optional<Pen> pen_;
  std::optional<Place> place_;
  std::optional<bool> cursorVisible_;
  bool cleared_ = false;
  int terminalColumns_ = kColumns;
};

}  // namespace console
