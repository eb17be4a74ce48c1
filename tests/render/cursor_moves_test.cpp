// The cheapest cursor moves, each checked for its bytes and, through a terminal
// emulator, for where it leaves the cursor.
#include "console/render/cursor_moves.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "tests/support/emulated_terminal.h"

namespace {

using console::CursorMotion;
using console::CursorPlace;
using console::LineFeed;
using testing_support::EmulatedTerminal;

// One past the last column: the state after a glyph has filled column 80 and the terminal holds
// back the wrap until the next glyph.
constexpr int kWaitingToWrap = console::kColumns + 1;
constexpr CursorMotion kPlain{};
constexpr CursorMotion kAddressing{.columnAndRowAddress = true};
// The driver turns LF into CR LF here, so a line feed also returns to column 1 and can't serve as
// a plain move down.
constexpr CursorMotion kDriverReturns{.lineFeed = LineFeed::kStartsLine};

// An empty `from` means the cursor's place is unknown, which leaves only absolute moves. `bytes`
// is the exact output expected, not just its length.
struct Move {
  const char* name;
  std::optional<CursorPlace> from;
  CursorPlace to;
  CursorMotion motion;
  std::string_view bytes;
};

// googletest finds this by argument-dependent lookup and names the case in a failure instead of
// dumping the struct's bytes.
void PrintTo(const Move& move, std::ostream* out) {
  *out << move.name;
}

// Each row sets one form against its rivals. From column 40 to 37, three backspaces beat the four
// bytes of ESC [3D; back to 20, the five of ESC [20D beat twenty backspaces. The array's size must
// match the rows: a spare element would have a null name, which the suite's name generator can't
// read.
const std::array<Move, 20> kMoves = {{
    {"unknown place: CUP with its 1s left out", std::nullopt, {1, 1}, kPlain, "\x1b[H"},
    {"unknown place, row 1", std::nullopt, {1, 10}, kPlain, "\x1b[;10H"},
    {"unknown place, column 1", std::nullopt, {5, 1}, kPlain, "\x1b[5H"},
    {"already there", CursorPlace{4, 4}, {4, 4}, kPlain, ""},
    {"the clock's tick: one back", CursorPlace{1, 80}, {1, 79}, kPlain, "\b"},
    {"three back", CursorPlace{3, 40}, {3, 37}, kPlain, "\b\b\b"},
    {"far back", CursorPlace{3, 40}, {3, 20}, kPlain, "\x1b[20D"},
    {"one forward", CursorPlace{3, 40}, {3, 41}, kPlain, "\x1b[C"},
    {"far forward", CursorPlace{3, 4}, {3, 60}, kPlain, "\x1b[56C"},
    {"to the row's start", CursorPlace{7, 33}, {7, 1}, kPlain, "\r"},
    {"near the row's start", CursorPlace{7, 60}, {7, 3}, kPlain, "\r\x1b[2C"},
    {"a column address", CursorPlace{7, 60}, {7, 3}, kAddressing, "\x1b[3G"},
    {"down, same column", CursorPlace{7, 33}, {9, 33}, kPlain, "\n\n"},
    {"down where the driver adds CR", CursorPlace{7, 33}, {8, 33}, kDriverReturns, "\x1b[B"},
    {"next row's start where the driver adds CR", CursorPlace{7, 33}, {8, 1}, kDriverReturns, "\n"},
    {"up", CursorPlace{9, 3}, {8, 3}, kPlain, "\x1b[A"},
    {"far up with a row address", CursorPlace{20, 5}, {2, 5}, kAddressing, "\x1b[2d"},
    {"waiting to wrap: only CR first",
     CursorPlace{5, kWaitingToWrap},
     {5, 79},
     kPlain,
     "\r\x1b[78C"},
    {"far in both directions: CUP", CursorPlace{20, 60}, {2, 3}, kAddressing, "\x1b[2;3H"},
    {"waiting to wrap, the next row", CursorPlace{5, kWaitingToWrap}, {6, 1}, kPlain, "\r\n"},
}};

class CheapestMove : public testing::TestWithParam<Move> {};

// The emulator has no output processing: LF is moved down only, as with ONLCR off.
std::string asTheDriverSendsIt(std::string_view bytes, LineFeed lineFeed) {
  std::string out;
  for (const char byte : bytes) {
    // Only LF is expanded, and only for a driver that starts a line; the other bytes pass through
    // unchanged.
    out += byte == '\n' && lineFeed == LineFeed::kStartsLine ? std::string("\r\n")
                                                             : std::string(1, byte);
  }
  return out;
}

TEST_P(CheapestMove, SendsTheShortestBytesAndLeavesTheCursorThere) {
  const Move& move = GetParam();
  const std::string bytes = console::cheapestMove(move.from, move.to, move.motion);
  EXPECT_EQ(bytes, move.bytes);
  // The length is computed by a separate function, which must agree with the bytes really
  // produced.
  EXPECT_EQ(console::cheapestMoveLength(move.from, move.to, move.motion), bytes.size());

  EmulatedTerminal terminal;
  if (move.from) {
    const bool waitsToWrap = move.from->column == kWaitingToWrap;
    const int column = waitsToWrap ? console::kColumns : move.from->column;
    // The start is set with an absolute move, since a null origin makes no assumption about where
    // the emulator's cursor is.
    terminal.feed(console::cheapestMove(std::nullopt, {move.from->row, column}, kPlain));
    if (waitsToWrap) {
      // No address reaches column 81, so the cursor goes to column 80 and a glyph is printed
      // there, leaving the wrap pending.
      terminal.feed("x");
    }
  } else {
    // Away from every target in the table, so a relative move sent for an unknown place would end
    // in the wrong cell.
    terminal.feed("\x1b[12;34H");  // anywhere
  }
  terminal.feed(asTheDriverSendsIt(bytes, move.motion.lineFeed));
  EXPECT_EQ(terminal.cursor(), (console::Position{move.to.row, move.to.column}));
}

INSTANTIATE_TEST_SUITE_P(Moves, CheapestMove, testing::ValuesIn(kMoves),
                         [](const testing::TestParamInfo<Move>& info) {
                           // googletest allows only letters, digits and underscores in these
                           // names, so "up" stays and "three back" becomes "threeback". Names must
                           // still differ once stripped, as duplicates are rejected. The cast is
                           // needed because isalnum is undefined for negative values.
                           std::string name;
                           for (const char c : std::string_view(info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
                               name += c;
                             }
                           }
                           return name;
                         });

}  // namespace
