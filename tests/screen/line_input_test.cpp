// The console's line editor.
#include "console/screen/line_input.h"

#include <gtest/gtest.h>

#include "console/base/program_exit.h"
#include "tests/support/scripted_device.h"

namespace {

using console::extendedKey;
using console::Key;
using testing_support::kDelete;
using testing_support::kEnd;
using testing_support::kEnter;
using testing_support::keyOf;
using testing_support::kHome;
using testing_support::kInsert;
using testing_support::kLeft;
using testing_support::kRight;

// Queues keys on a ScriptedDevice, runs console::lineInput over a Console on that device, and
// compares the returned line with what the screen, the cursor and the bell count show. The keys go
// in before the call, because lineInput reads until Enter, Ctrl+C or the end of the script. The
// parameterized cases cover the editing keys on a short line; the separate tests cover beeps,
// offered text, the length limit, wrapping, scrolling and the break ending.
struct EditCase {
  const char* name;
  std::vector<Key> keys;  // Enter is added
  std::string line;
};

class LineInputEditing : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineInputEditing, ReturnsTheEditedLine) {
  testing_support::ScriptedDevice device;
  for (const Key& key : GetParam().keys) {
    device.arrive({key});
  }
  device.arrive({kEnter});
  console::Console con(device);
  con.locate(3, 1);
  const std::string line = console::lineInput(con, "? ");
  EXPECT_EQ(line, GetParam().line);
  // The length is 2 cells for the prompt, the line itself, and 1 cell beyond it. For "ac" after a
  // backspace that is columns 1-5, and column 5, where the "c" stood before the deletion, must be
  // blank again.
  EXPECT_EQ(con.screen().text(3, 1, 2 + static_cast<int>(line.size()) + 1), "? " + line + " ")
      << "the screen shows the line, and no remnant after it";
  EXPECT_EQ(con.screen().cursor(), (console::Position{4, 1}));
}

// Editing starts in overwrite mode, so in "overwrite_mode" two Lefts put the cursor on "b" and "X"
// replaces it. In "insert_toggles" the first Insert lets "b" push "c" right, and the second makes
// "Z" replace that "c".
INSTANTIATE_TEST_SUITE_P(
    Cases, LineInputEditing,
    ::testing::Values(
        EditCase{"typing", {keyOf('a'), keyOf('b'), keyOf('c')}, "abc"},
        EditCase{"overwrite_mode",
                 {keyOf('a'), keyOf('b'), keyOf('c'), kLeft, kLeft, keyOf('X')},
                 "aXc"},
        EditCase{"insert_toggles",
                 {keyOf('a'), keyOf('c'), kLeft, kInsert, keyOf('b'), kInsert, keyOf('Z')},
                 "abZ"},
        EditCase{"home_and_end",
                 {keyOf('b'), keyOf('c'), kHome, kInsert, keyOf('a'), kEnd, keyOf('d')},
                 "abcd"},
        EditCase{"right_stops_at_the_end",
                 {keyOf('a'), kHome, kRight, kRight, kRight, keyOf('b')},
                 "ab"},
        EditCase{"backspace_deletes_before",
                 {keyOf('a'), keyOf('b'), keyOf('c'), kLeft, keyOf('\b')},
                 "ac"},
        EditCase{"delete_deletes_at",
                 {keyOf('a'), keyOf('b'), keyOf('c'), kHome, kDelete, kDelete},
                 "c"},
        EditCase{"empty_backspace_and_delete", {keyOf('\b'), kDelete, kLeft, keyOf('x')}, "x"},
        EditCase{"esc_erases_the_line", {keyOf('a'), keyOf('b'), keyOf('\x1b'), keyOf('z')}, "z"},
        EditCase{"control_and_other_keys_ignored",
                 {keyOf('a'), keyOf('\t'), keyOf('\x01'), extendedKey(59), keyOf('b')},
                 "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineInput, CharactersZeroAndTwentySixBeepAndStayOut) {
  testing_support::ScriptedDevice device;
  device.arrive({keyOf('a')})
      .arrive({console::characterKey(0)})
      .arrive({console::characterKey(26)});
  device.arrive({keyOf('b')}).arrive({kEnter});
  console::Console con(device);
  EXPECT_EQ(console::lineInput(con, "? "), "ab");
  EXPECT_EQ(device.bellCount(), 2);
}

// "d" lands behind the offered "abc", giving "abcd"; after Home, "X" overwrites the "a".
TEST(LineInput, OfferedTextStandsAsTypedWithTheCursorAfterIt) {
  testing_support::ScriptedDevice device;
  device.arrive({keyOf('d')}).arrive({kHome}).arrive({keyOf('X')}).arrive({kEnter});
  console::Console con(device);
  con.locate(3, 1);
  EXPECT_EQ(console::lineInput(con, "? ", "abc"), "Xbcd");
  EXPECT_EQ(con.screen().text(3, 1, 6), "? Xbcd");
}

// The 256th "x" finds 255 characters in place and beeps. "y" after Home replaces one without
// lengthening the line, so it is accepted and 254 of the "x" remain.
TEST(LineInput, At255CharactersAFurtherOneBeepsButOverwritingWorks) {
  testing_support::ScriptedDevice device;
  device.typeEach(std::string(256, 'x'));
  device.arrive({kHome}).arrive({keyOf('y')}).arrive({kEnter});
  console::Console con(device);
  const std::string line = console::lineInput(con, "");
  EXPECT_EQ(line, "y" + std::string(254, 'x'));
  EXPECT_EQ(device.bellCount(), 1);
}

TEST(LineInput, CursorIsShownAtTheInsertionPointWhileWaiting) {
  testing_support::ScriptedDevice device;
  device.typeEach("abc").arrive({kLeft});
  console::Console con(device);
  con.locate(5, 10);
  // No Enter is queued, so the script runs out while lineInput waits, which leaves the waiting
  // state to be checked.
  EXPECT_THROW(console::lineInput(con, ":> "), testing_support::ScriptEnded);
  EXPECT_TRUE(device.cursorShown());
  // The prompt takes columns 10-12 and "abc" 13-15; Left moves the cursor from 16 back to 15.
  EXPECT_EQ(device.lastFrame().cursor(), (console::Position{5, 15}));
}

TEST(LineInput, LongLineWrapsAndScrollsWithItsStart) {
  testing_support::ScriptedDevice device;
  device.typeEach(std::string(100, 'w')).arrive({kHome}).arrive({keyOf('S')}).arrive({kEnter});
  console::Console con(device);
  con.locate(24, 1);
  const std::string line = console::lineInput(con, "> ");
  EXPECT_EQ(line, "S" + std::string(99, 'w'));
  // Prompt and text are 102 characters: 80 on the first row, 22 on the next. Home has to follow
  // the scrolled start, or "S" would land in the wrong row.
  EXPECT_EQ(con.screen().text(22, 1, 3), "> S") << "two scrolls: typing past row 24, then Enter";
  EXPECT_EQ(con.screen().text(23, 1, 22), std::string(22, 'w'));
  EXPECT_EQ(con.screen().cursor(), (console::Position{24, 1}));
}

TEST(LineInput, LineExactlyFillingTheRowEndsWithoutAnEmptyRow) {
  testing_support::ScriptedDevice device;
  device.typeEach(std::string(78, 'f')).arrive({kEnter});
  console::Console con(device);
  con.locate(2, 1);
  console::lineInput(con, "> ");
  // 2 + 78 characters fill columns 1-80 of row 2. Wrapping at once and then ending the line would
  // leave the cursor on row 4.
  EXPECT_EQ(con.screen().cursor(), (console::Position{3, 1}));
}

TEST(LineInput, CtrlCWritesBreakAfterTheTypedCharactersAndEndsWithStatusZero) {
  testing_support::ScriptedDevice device;
  // Home puts the cursor on "a", so a break message written at the cursor would overwrite the
  // typed text.
  device.typeEach("abc").arrive({kHome}).arrive({keyOf('\x03')});
  console::Console con(device);
  con.locate(6, 1);
  try {
    console::lineInput(con, ":> ");
    FAIL() << "Ctrl+C must end the program";
  } catch (const console::ProgramExit& ending) {
    EXPECT_EQ(ending.status, 0);
  }
  EXPECT_EQ(device.lastFrame().text(6, 1, 14), ":> abc*Break* ");
}

}  // namespace
