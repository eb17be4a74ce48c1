// The field input line and the fourteen setting editors, run in-process.
#include <gtest/gtest.h>

#include <utility>

#include "tests/support/crlf_lines.h"
#include "tests/support/editor_scenario.h"

namespace {

using testing_support::EditorScenario;
using testing_support::kBackspace;
using testing_support::kEnter;
using testing_support::keyOf;
using testing_support::kLeft;
using testing_support::kUp;

// Plays scripted editor sessions and checks the screen cells, the number of beeps and the saved
// credit.cnf they leave. Each test queues its keys on an EditorScenario, beginning with
// confirmStart, and looks at the result after run has played them. settingsAfter queues item 16
// behind the test's own keys, which saves and ends the session, and returns the sixteen values.
// Fourteen items fill sixteen lines because items 8 and 10 each store a divisor after their value:
// item 9 is therefore at index 9, and items 11 to 14 are at their number plus one.
struct Colours {
  int foreground;
  int background;
  friend bool operator==(const Colours&, const Colours&) = default;
};

Colours coloursAt(const console::Screen& screen, int row, int column) {
  return {screen.cell(row, column).foreground, screen.cell(row, column).background};
}

// kTyping is expected on characters while a field is still open, kRestore on cells erased or
// redrawn once Enter ends the field, and kHelpBox on help text and on a marker printed before
// anything is typed.
constexpr Colours kTyping{14, 1};
constexpr Colours kRestore{7, 0};
constexpr Colours kHelpBox{15, 5};

// The lines of a saved credit.cnf, without their CR LF.
std::vector<std::string> savedLines(const EditorScenario& s) {
  testing_support::CrLfLines split = testing_support::splitAtCrLf(s.savedFile().value_or(""));
  EXPECT_EQ(split.rest, "") << "every line ends in CR LF";
  // A plain return would copy a member of a local object, so the move has to be spelled out.
  return std::move(split.lines);
}

// Saves and returns the saved settings (lines 1-16).
std::vector<std::string> settingsAfter(EditorScenario& s) {
  s.choose(16);
  s.run();
  EXPECT_TRUE(s.ended());
  std::vector<std::string> lines = savedLines(s);
  // Drops the closing *** line. A shorter file is padded with empty strings instead, which keeps
  // indexes 0 to 15 in range for the callers.
  lines.resize(16);
  return lines;
}

TEST(GetField, TypingBackspaceAndEnterCellByCell) {
  EditorScenario s;
  // No Enter follows, so the session stops with the field open and the screen shows a half-typed
  // answer.
  s.confirmStart().choose(1).type("abc").press(kBackspace);
  s.run();
  const console::Screen& typing = s.screen();
  // Column 37 holds the marker and typing starts at 38. The c erased from column 40 leaves the
  // backdrop character 0xB0 there, not a space.
  EXPECT_EQ(typing.text(4, 37, 40), ">ab\xB0");
  EXPECT_EQ(coloursAt(typing, 4, 38), kTyping);
  EXPECT_EQ(coloursAt(typing, 4, 39), kTyping);
  EXPECT_EQ(coloursAt(typing, 4, 40), kRestore) << "the emptied cell";
  EXPECT_EQ(coloursAt(typing, 4, 37), kRestore) << "marker reprinted after a character";
  EXPECT_EQ(typing.text(4, 41, 80), std::string(40, '\xB0')) << "backdrop beyond";

  EditorScenario done;
  done.confirmStart().choose(1).type("abc").press(kBackspace).press(kEnter);
  const auto lines = settingsAfter(done);
  EXPECT_EQ(lines[0], "ab");
  const console::Screen& after = done.screen();
  // Enter redraws the whole field in blanks behind the value: 2 characters and 38 spaces cover the
  // forty columns 38 to 77, and column 78 keeps its backdrop.
  EXPECT_EQ(after.text(4, 38, 77), "ab" + std::string(38, ' '));
  for (int column = 38; column <= 77; ++column) {
    EXPECT_EQ(coloursAt(after, 4, column), kRestore) << column;
  }
  EXPECT_EQ(after.cell(4, 78).glyph, 0xB0);
}

TEST(GetField, FirstMarkerIsInTheCallersColoursAndEnterAtOnceRedrawsNothing) {
  EditorScenario s;
  s.confirmStart().edit(1, "Jane Doe").edit(1, "");
  const auto lines = settingsAfter(s);
  EXPECT_EQ(lines[0], "") << "an empty answer stores an empty value";
  EXPECT_EQ(s.screen().text(4, 38, 45), "Jane Doe") << "the field still shows the old name";
  EXPECT_EQ(coloursAt(s.screen(), 4, 37), kHelpBox);
}

TEST(GetField, LimitAndEmptyBackspaceBeep) {
  EditorScenario s;
  // Both beeps come from refused keys: the backspace in the empty field and the 41st x, which is
  // dropped so that forty are stored.
  s.confirmStart().choose(1).press(kBackspace).type(std::string(41, 'x')).press(kEnter);
  const auto lines = settingsAfter(s);
  EXPECT_EQ(lines[0], std::string(40, 'x'));
  EXPECT_EQ(s.device().bellCount(), 2);
}

TEST(GetField, OneCharacterFieldReplacesAfterBackspace) {
  EditorScenario s;
  // The y fills the field, so the n is refused with the single beep. The backspace makes room
  // again for the N.
  s.confirmStart().choose(12).type("yn").press(kBackspace).type("N").press(kEnter);
  const auto lines = settingsAfter(s);
  EXPECT_EQ(lines[13], "N");
  EXPECT_EQ(s.device().bellCount(), 1);
}

TEST(GetField, TypeAheadIsDiscardedAndCharactersZeroAndTwentySixBeep) {
  EditorScenario s;
  // The burst delivers x, y and Left together with the Enter that opens the field, so they are
  // dropped without a beep. The three beeps counted below come from the later Left, character 26
  // and character 0.
  s.confirmStart().select(1).burst({kEnter, keyOf('x'), keyOf('y'), kLeft});
  // A key without a character comes as character 0; 26 would end the file for DOS.
  s.press(kLeft).type("a").press(console::characterKey(26)).press(console::characterKey(0));
  // Esc does not leave the field: it is stored like any other character, as 1B after the a.
  s.press(testing_support::kEsc).press(kEnter);
  const auto lines = settingsAfter(s);
  EXPECT_EQ(lines[0], "a\x1b");
  EXPECT_EQ(s.device().bellCount(), 3);
}

TEST(SettingEditors, RequiredAnswerMessageInBothColours) {
  EditorScenario atOnce;
  atOnce.confirmStart().choose(5).press(kEnter);
  atOnce.run();
  ASSERT_FALSE(atOnce.ended());
  EXPECT_EQ(atOnce.screen().text(8, 38, 58), "This MUST be Answered");
  EXPECT_EQ(coloursAt(atOnce.screen(), 8, 38), kHelpBox);
  EXPECT_EQ(atOnce.device().bellCount(), 1);

  EditorScenario erased;
  // Two backspaces empty the field again, but typing has already switched the colours, so the same
  // message now appears in kRestore.
  erased.confirmStart().choose(6).type("ab").press(kBackspace, 2).press(kEnter);
  erased.run();
  ASSERT_FALSE(erased.ended());
  EXPECT_EQ(erased.screen().text(9, 38, 58), "This MUST be Answered");
  EXPECT_EQ(coloursAt(erased.screen(), 9, 38), kRestore);
}

TEST(SettingEditors, RequiredItemAsksAgainAfterItsHelpText) {
  EditorScenario s;
  s.confirmStart().choose(10).press(kEnter).press(kEnter).answer("825");
  const auto lines = settingsAfter(s);
  EXPECT_EQ(lines[10], "825");
  EXPECT_EQ(lines[11], "10000");
  EXPECT_EQ(s.device().bellCount(), 2);
}

TEST(SettingEditors, DirectoryEndingsAndTheBackslashLeftInColumn78) {
  EditorScenario s;
  s.confirmStart().edit(5, "C:\\INVOICE").edit(6, "D:\\DL\\");
  // Forty characters fill columns 38 to 77, which pushes the added backslash into column 78. The
  // shorter E:\X that follows redraws the forty columns of the field only, so that backslash stays
  // on the screen.
  s.edit(5, std::string(40, 'p')).edit(5, "E:\\X");
  const auto lines = settingsAfter(s);
  EXPECT_EQ(lines[4], "E:\\X\\");
  EXPECT_EQ(lines[5], "D:\\DL\\");
  const console::Screen& screen = s.screen();
  EXPECT_EQ(screen.text(9, 38, 44), "D:\\DL\\ ");
  EXPECT_EQ(screen.text(8, 38, 43), "E:\\X\\ ");
  EXPECT_EQ(coloursAt(screen, 8, 38), kRestore);
  EXPECT_EQ(screen.cell(8, 78).glyph, '\\');
  EXPECT_EQ(screen.cell(8, 79).glyph, 0xB0);
}

TEST(SettingEditors, TenCharacterDirectoryIsShownWithItsBackslash) {
  EditorScenario s;
  s.confirmStart().edit(5, "C:\\INVOICE");
  s.run();
  EXPECT_EQ(s.screen().text(8, 38, 49), "C:\\INVOICE\\ ");
  EXPECT_EQ(coloursAt(s.screen(), 8, 48), kRestore);
}

TEST(SettingEditors, ColonEndingIsStoredButNotShown) {
  EditorScenario s;
  // Item 7 lacks the colon and gets one in the file, though column 44 stays blank on the screen.
  // Item 9 already ends in one and gets no second.
  s.confirmStart().edit(7, "%4 Fee").edit(9, "%8.25 NY Tax:");
  const auto lines = settingsAfter(s);
  EXPECT_EQ(lines[6], "%4 Fee:");
  EXPECT_EQ(lines[9], "%8.25 NY Tax:");
  EXPECT_EQ(s.screen().text(10, 38, 44), "%4 Fee ");
}

TEST(SettingEditors, DivisorsFollowTheLengthOnly) {
  struct Case {
    std::vector<std::string> typed;
    std::string divisor;
  };
  // One character gives 100, two give 1000 and three give 10000, with the point in 2.5 counted as
  // a character. Four characters leave the divisor as it was: empty at first, or the 10000 set by
  // an earlier 225.
  const Case cases[] = {
      {{"2"}, "100"}, {{"25"}, "1000"},           {{"2.5"}, "10000"},
      {{"2250"}, ""}, {{"225", "2250"}, "10000"}, {{"225", "2"}, "100"},
  };
  for (const Case& c : cases) {
    EditorScenario s;
    s.confirmStart();
    for (const std::string& value : c.typed) {
      s.edit(8, value).edit(10, value);
    }
    const auto lines = settingsAfter(s);
    EXPECT_EQ(lines[7], c.typed.back());
    EXPECT_EQ(lines[8], c.divisor) << c.typed.back();
    EXPECT_EQ(lines[11], c.divisor) << c.typed.back();
  }
}

TEST(SettingEditors, HelpBoxKeepsTheLastHelpTextForItemsWithoutOne) {
  EditorScenario s;
  // Item 14 fills the help box and item 3 has no text of its own, so the box must still show item
  // 14's lines.
  s.confirmStart().edit(14, "Y").edit(3, "WELCOME.ANS");
  s.run();
  const console::Screen& screen = s.screen();
  EXPECT_EQ(screen.text(18, 38, 77), "Allow the caller's security level to be ");
  EXPECT_EQ(screen.text(19, 38, 77), "upgraded immediatly?" + std::string(20, ' '));
  EXPECT_EQ(screen.text(21, 38, 77), "              N (No)" + std::string(20, ' '));
  EXPECT_EQ(coloursAt(screen, 18, 38), kHelpBox);
  EXPECT_EQ(coloursAt(screen, 22, 77), kHelpBox);
}

TEST(SettingEditors, HelpTextsFillTheHelpBox) {
  const std::pair<int, std::array<std::string, 5>> cases[] = {
      {7,
       {"This Line Is Displayed In The Invoice.  ", "For Example:" + std::string(28, ' '),
        "   %4 Credit Card Order Processing Fee: ", std::string(40, ' '), std::string(40, ' ')}},
      {11,
       {"Your states Initials or ALL." + std::string(12, ' '),
        "Entering ALL charges everyone, uncon-   ", "ditionaly, the sales tax as stated      ",
        "above." + std::string(34, ' '), std::string(40, ' ')}},
      {13,
       {"Ask caller if they are in YOUR state to ", "be eligible for YOUR STATE's sales tax. ",
        "Valid Flags : Y (Ask them)" + std::string(14, ' '),
        "  N (Charge NO tax at all) - The 'ALL'  ", "flag above OVER-RIDES this option.      "}},
  };
  for (const auto& [item, lines] : cases) {
    EditorScenario s;
    s.confirmStart().choose(item);
    // The item is opened but not answered, so the run stops with its help text on the screen.
    s.run();
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(s.screen().text(18 + i, 38, 77), lines[static_cast<std::size_t>(i)]) << item;
    }
  }
}

TEST(SettingEditors, AllFourteenItemsAreSavedByteForByte) {
  EditorScenario s;
  s.confirmStart()
      .edit(1, "Jane Doe")
      .edit(2, "The Night Owl BBS")
      .edit(3, "C:\\BBS\\WELCOME.ANS")
      .edit(4, "C:\\BBS\\MENU.ANS")
      .edit(5, "C:\\INVOICE")
      .edit(6, "C:\\DL\\")
      .edit(7, "%4 Credit Card Order Processing Fee")
      .edit(8, "25")
      .edit(9, "%8.25 NY State Sales Tax:")
      .edit(10, "825")
      .edit(11, "NY")
      .edit(12, "Y")
      .edit(13, "n")
      .edit(14, "Y")
      .choose(16);
  s.run();
  ASSERT_TRUE(s.ended());
  // Three kinds of line differ from what was typed: item 5 gains a backslash, item 7 a colon, and
  // the divisors 1000 and 10000 follow 25 and 825. The small n is kept as typed.
  EXPECT_EQ(s.savedFile(),
            "Jane Doe\r\nThe Night Owl BBS\r\nC:\\BBS\\WELCOME.ANS\r\nC:\\BBS\\MENU.ANS\r\n"
            "C:\\INVOICE\\\r\nC:\\DL\\\r\n%4 Credit Card Order Processing Fee:\r\n25\r\n1000\r\n"
            "%8.25 NY State Sales Tax:\r\n825\r\n10000\r\nNY\r\nY\r\nn\r\nY\r\n***\r\n");
}

}  // namespace
