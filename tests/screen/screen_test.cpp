// The screen model's printing rules: early line end, wrap at column 81, scrolling of
// rows 1-24, control codes and the integer form.
#include <gtest/gtest.h>

#include "console/screen/console.h"
#include "tests/support/key_printer.h"
#include "tests/support/scripted_device.h"

namespace {

using console::Console;
using console::LineEnd;
using console::Position;

// Prints through a Console over a ScriptedDevice and checks the cells, colours and cursor of the
// resulting screen, along with the bells and the clock. The fixture gives each test a new pair;
// device is declared before con because con is built on it and must be destroyed first. A table
// covers where text and cursor end up, and the single tests cover scrolling, clearing, colours and
// time. Time moves when a test advances the device's clock or waits on it, so the results don't
// depend on the real time of day.
class ScreenTest : public ::testing::Test {
 protected:
  testing_support::ScriptedDevice device;
  Console con{device};
};

struct PrintCase {
  const char* name;
  Position start;
  std::string text;
  LineEnd end;
  Position cursorAfter;
  // Set to 0 in the cases whose text is empty or starts with a control code, where no glyph is
  // looked up.
  int firstRow;  // row where the text's first character lands
  int firstColumn;
};

class PrintRules : public ScreenTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintRules, PlacesTextAndCursor) {
  const PrintCase& c = GetParam();
  con.locate(c.start.row, c.start.column);
  con.printText(c.text, c.end);
  EXPECT_EQ(con.screen().cursor(), c.cursorAfter);
  // Keeps cell() from being asked for row 0, column 0 in the cases without a printable first
  // character.
  if (!c.text.empty() && c.text[0] >= ' ') {
    EXPECT_EQ(con.screen().cell(c.firstRow, c.firstColumn).glyph, c.text[0]);
  }
}

// Text that exactly fits leaves the cursor at column 81, so 80 characters plus a line end advance
// one row, not two. Three characters at column 79 have room for two and move to the next row
// whole, while 85 from column 1 are split 80 and 5. In the last case the cursor goes from (5,3)
// right to column 5, left to 4, up to row 3 and down to row 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintRules,
    ::testing::Values(
        PrintCase{"fits", {5, 10}, "abc", LineEnd::kNo, {5, 13}, 5, 10},
        PrintCase{"exactly fills the row", {5, 78}, "abc", LineEnd::kNo, {5, 81}, 5, 78},
        PrintCase{
            "longer than the room starts a new row", {5, 79}, "abc", LineEnd::kNo, {6, 4}, 6, 1},
        PrintCase{"at column 1 a long text wraps",
                  {5, 1},
                  std::string(85, 'x'),
                  LineEnd::kNo,
                  {6, 6},
                  5,
                  1},
        PrintCase{"80 characters and a line end advance one row",
                  {5, 1},
                  std::string(80, 'y'),
                  LineEnd::kYes,
                  {6, 1},
                  5,
                  1},
        PrintCase{"line end", {5, 7}, "", LineEnd::kYes, {6, 1}, 0, 0},
        PrintCase{"tab to the next column 8k+1", {5, 3}, "\t", LineEnd::kNo, {5, 9}, 0, 0},
        PrintCase{"tab from column 9", {5, 9}, "\t", LineEnd::kNo, {5, 17}, 0, 0},
        PrintCase{"carriage return and line feed both end the line",
                  {5, 3},
                  "\r\n",
                  LineEnd::kNo,
                  {7, 1},
                  0,
                  0},
        PrintCase{"11 homes the cursor", {5, 3}, "\x0b", LineEnd::kNo, {1, 1}, 0, 0},
        PrintCase{"28-31 move right, left, up, down",
                  {5, 3},
                  "\x1c\x1c\x1d\x1e\x1e\x1f",
                  LineEnd::kNo,
                  {4, 4},
                  0,
                  0}),
    [](const auto& info) {
      // GoogleTest accepts just letters, digits and underscores in these names, so other
      // characters become "_". Two case names must not become equal this way.
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST_F(ScreenTest, LineEndOnRow24ScrollsRowsOneToTwentyFourInCurrentColours) {
  con.locate(1, 1);
  con.printText("top", LineEnd::kNo);
  con.locate(24, 1);
  con.printText("bottom", LineEnd::kNo);
  con.locate(25, 1);
  con.printText("status", LineEnd::kNo);
  // Set after the texts are printed, so the colours of the new row can be told from those of the
  // old cells.
  con.setColor(14, 1);
  con.locate(24, 10);
  con.printText("", LineEnd::kYes);

  EXPECT_EQ(con.screen().cursor(), (Position{24, 1}));
  EXPECT_EQ(con.screen().text(23, 1, 6), "bottom");
  // "top" has scrolled off, and the blank row 2 has taken its place.
  EXPECT_EQ(con.screen().text(1, 1, 3), "   ");
  const console::Cell fresh = con.screen().cell(24, 40);
  EXPECT_EQ(fresh.glyph, ' ');
  EXPECT_EQ(fresh.foreground, 14);
  EXPECT_EQ(fresh.background, 1);
  EXPECT_EQ(con.screen().text(25, 1, 6), "status") << "row 25 is outside the window";
}

TEST_F(ScreenTest, CharacterDueInColumn81OnRow24Scrolls) {
  con.locate(24, 80);
  con.printText("a", LineEnd::kNo);
  // The scroll is put off: "a" in column 80 leaves the cursor at 81 on the same row, and the next
  // character moves the rows up.
  EXPECT_EQ(con.screen().cursor(), (Position{24, 81}));
  con.printText("b", LineEnd::kNo);
  EXPECT_EQ(con.screen().cell(23, 80).glyph, 'a');
  EXPECT_EQ(con.screen().cell(24, 1).glyph, 'b');
  EXPECT_EQ(con.screen().cursor(), (Position{24, 2}));
}

TEST_F(ScreenTest, ClearBlanksTheWindowInCurrentColoursAndLeavesRow25) {
  con.locate(25, 1);
  con.printText("kept", LineEnd::kNo);
  con.setColor(14, 1);
  con.locate(10, 10);
  con.printText("\x0c", LineEnd::kNo);  // 12 acts as a clear
  EXPECT_EQ(con.screen().cursor(), (Position{1, 1}));
  EXPECT_EQ(con.screen().cell(24, 80).background, 1);
  EXPECT_EQ(con.screen().text(25, 1, 4), "kept");
  // Row 25 was printed before the colour change and keeps its background 0, so the clear touched
  // neither its text nor its colours.
  EXPECT_EQ(con.screen().cell(25, 1).background, 0);
}

// Codes 8 and 27 edit the line in lineInput, but printed they fill a cell like the others.
TEST_F(ScreenTest, ControlCodesOtherThanTheActedOnOnesAreGlyphs) {
  con.locate(3, 1);
  con.printText("\x01\x08\x1b\x7f", LineEnd::kNo);
  EXPECT_EQ(con.screen().text(3, 1, 4), "\x01\x08\x1b\x7f");
}

TEST_F(ScreenTest, BellCodeRingsAfterPresentingAndWritesNothing) {
  con.locate(3, 1);
  // The literal is split because a hex escape takes all the hex digits that follow: "\x07b" would
  // be one character.
  con.printText(
      "a\x07"
      "b",
      LineEnd::kNo);
  EXPECT_EQ(con.screen().text(3, 1, 2), "ab");
  ASSERT_EQ(device.bellCount(), 1);
  // At the bell "a" was already presented and "b" not yet printed, so the sound comes at its place
  // in the text.
  EXPECT_EQ(device.screensAtBells()[0].cell(3, 1).glyph, 'a');
  EXPECT_EQ(device.screensAtBells()[0].cell(3, 2).glyph, ' ');
}

TEST_F(ScreenTest, SetColorWithOneValueKeepsTheOther) {
  con.setColor(14, 3);
  con.setForeground(2);
  EXPECT_EQ(con.screen().foreground(), 2);
  EXPECT_EQ(con.screen().background(), 3);
}

TEST_F(ScreenTest, IntegersPrintWithSignDigitsAndOneSpace) {
  // A minus or a blank comes first, then the digits, then one space: -7 gives "-7 " and leaves the
  // cursor at column 4.
  const std::pair<int, std::string> cases[] = {{1, " 1 "}, {10, " 10 "}, {-7, "-7 "}, {0, " 0 "}};
  for (const auto& [value, shown] : cases) {
    con.locate(2, 1);
    con.printInteger(value, LineEnd::kNo);
    EXPECT_EQ(con.screen().text(2, 1, static_cast<int>(shown.size())), shown) << value;
    EXPECT_EQ(con.screen().cursor().column, static_cast<int>(shown.size()) + 1);
  }
}

// Late in a second the clock still shows that second, as the time of day has it.
TEST_F(ScreenTest, ClockShowsTheLocalSecondThatHasBegun) {
  EXPECT_EQ(con.clockText(), "12:00:00");
  device.advanceClock(std::chrono::milliseconds{700});
  EXPECT_EQ(con.clockText(), "12:00:00");
  // 700 + 299 ms make 999, still the first second; the next millisecond completes it.
  device.advanceClock(std::chrono::milliseconds{299});
  EXPECT_EQ(con.clockText(), "12:00:00");
  device.advanceClock(std::chrono::milliseconds{1});
  EXPECT_EQ(con.clockText(), "12:00:01");
  // 13 hours after 12:00:01 passes midnight, so the hour starts again from 00.
  device.advanceClock(std::chrono::hours{13});
  EXPECT_EQ(con.clockText(), "01:00:01");
}

// Started 700 ms into a second, the wait ends at the next whole second, not earlier.
TEST_F(ScreenTest, ClockWaitEndsAtTheNextWholeSecond) {
  device.advanceClock(std::chrono::milliseconds{700});
  // The key is due long after the next second, so the clock change has to end the wait, and
  // readKeyNow() finds nothing.
  device.arrive({testing_support::keyOf('x')}, std::chrono::seconds{10});
  con.waitForKeyOrClockChange();
  EXPECT_EQ(con.readKeyNow(), std::nullopt);
  EXPECT_EQ(con.clockText(), "12:00:01");
  // The wait lasts the remaining 300 ms. A full second counted from its start would end at 1.7 s,
  // while the clock text would still read 12:00:01.
  EXPECT_EQ(device.now(), console::Clock::time_point{testing_support::ScriptedDevice::kStartTime} +
                              std::chrono::seconds{1});
}

}  // namespace
