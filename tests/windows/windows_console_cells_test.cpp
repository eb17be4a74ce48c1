// The Windows console's view of the screen: attribute words, cells, and the runs a
// frame writes.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "console/windows/console_cells.h"

namespace {

using console::Screen;
using console::windows::CellRun;
using console::windows::consoleAttributes;
using console::windows::consoleCellOf;
using console::windows::ShownFrame;

// One colour pair and the attribute word it must give, with the background in the upper nibble.
struct AttributeCase {
  int foreground;
  int background;
  std::uint16_t attributes;
};

// Light red on cyan shows both halves: red and intensity make 0xC, while blue and green make 0x3,
// which moves up four bits, so the word is 0x3C.
TEST(ConsoleAttributes, ForegroundLowNibbleBackgroundHigh) {
  // FOREGROUND_BLUE 0x1, _GREEN 0x2, _RED 0x4, _INTENSITY 0x8; BACKGROUND_* << 4.
  for (const AttributeCase& c :
       std::vector<AttributeCase>{{console::kLightGrey, console::kBlack, 0x07},
                                  {console::kBrightWhite, console::kMagenta, 0x5F},
                                  {console::kYellow, console::kBlue, 0x1E},
                                  {console::kLightRed, console::kCyan, 0x3C},
                                  {console::kBlack, console::kLightGrey, 0x70},
                                  {console::kDarkGrey, console::kBrown, 0x68}}) {
    EXPECT_EQ(consoleAttributes(c.foreground, c.background), c.attributes)
        << c.foreground << " on " << c.background;
  }
}

TEST(ConsoleCell, GlyphThroughCodePage437) {
  EXPECT_EQ(consoleCellOf({'A', 15, 5}), (console::windows::ConsoleCell{u'A', 0x5F}));
  EXPECT_EQ(consoleCellOf({0xC9, 7, 1}).character, u'\u2554');  // ╔
  EXPECT_EQ(consoleCellOf({0x01, 7, 0}).character, u'\u263A');  // ☺, not a control code
  EXPECT_EQ(consoleCellOf({0xFE, 7, 0}).character, u'\u25A0');
}

// Works from a fresh ShownFrame, so the runs are exactly the difference between the two screens
// and nothing carries over from an earlier call.
std::vector<CellRun> runsAfter(const Screen& before, const Screen& after) {
  ShownFrame shown;
  shown.remember(before);
  return shown.changedRuns(after);
}

// Locates once and relies on putGlyph to move on a column after each glyph. The cast keeps bytes
// above 127 from turning negative where char is signed.
void print(Screen& screen, int row, int column, std::string_view text) {
  screen.locate(row, column);
  for (const char c : text) {
    screen.putGlyph(static_cast<unsigned char>(c));
  }
}

TEST(ChangedRuns, NothingKnownIsEveryRowWhole) {
  const std::vector<CellRun> runs = ShownFrame{}.changedRuns(Screen{});
  ASSERT_EQ(runs.size(), static_cast<std::size_t>(console::kRows));
  // Rows and columns count from 1, the vector from 0.
  for (int row = 1; row <= console::kRows; ++row) {
    EXPECT_EQ(runs[static_cast<std::size_t>(row - 1)], (CellRun{row, 1, console::kColumns}));
  }
}

TEST(ChangedRuns, SameScreenWritesNothing) {
  Screen screen;
  print(screen, 3, 5, "text");
  EXPECT_TRUE(runsAfter(screen, screen).empty());
}

TEST(ChangedRuns, TheClockIsOneRunOfItsChangedDigits) {
  Screen before;
  print(before, 1, 72, "12:00:59");
  Screen after;
  print(after, 1, 72, "12:01:00");
  // The text starts at column 72, so the digits that differ stand at 76, 78 and 79. The unchanged
  // colon at 77 is bridged, and both ends of a run are inclusive.
  EXPECT_EQ(runsAfter(before, after), (std::vector<CellRun>{{1, 76, 79}}));
}

TEST(ChangedRuns, OnlyTheColourChangedIsAChange) {
  Screen before;
  print(before, 5, 3, "Sysop Name");
  Screen after = before;
  // Applies to the glyphs printed from here on: the ten characters stay the same, and only their
  // background makes columns 3 to 12 differ.
  after.setBackground(console::kMagenta);
  print(after, 5, 3, "Sysop Name");
  EXPECT_EQ(runsAfter(before, after), (std::vector<CellRun>{{5, 3, 12}}));
}

TEST(ChangedRuns, NearChangesJoinFarOnesStayApart) {
  Screen before;
  Screen after;
  print(after, 2, 1, "a");
  print(after, 2, 10, "b");  // eight unchanged cells between: one run
  print(after, 2, 20, "c");  // nine: a run of its own
  // The bottom right corner, the last cell a run can reach.
  print(after, 25, 80, "d");
  EXPECT_EQ(runsAfter(before, after),
            (std::vector<CellRun>{{2, 1, 10}, {2, 20, 20}, {25, 80, 80}}));
}

TEST(ChangedRuns, ForgettingRepaintsEverything) {
  Screen screen;
  ShownFrame shown;
  shown.remember(screen);
  shown.forget();
  EXPECT_EQ(shown.changedRuns(screen).size(), static_cast<std::size_t>(console::kRows));
}

}  // namespace
