// paysetup's start-up, main screen, menu navigation, clock and saving, run in-process.
#include <gtest/gtest.h>

#include "editor/config_reader.h"
#include "tests/support/editor_scenario.h"
#include "tests/support/main_screen_layout.h"

namespace {

using testing_support::differences;
using testing_support::EditorScenario;
using testing_support::kAltF1;
using testing_support::kAltF9;
using testing_support::kDown;
using testing_support::kEnter;
using testing_support::kEsc;
using testing_support::kUp;
using testing_support::mainScreenLayout;

// Background colours of a label, with and without the highlight.
constexpr int kHighlight = 7;
constexpr int kNormal = 1;

int labelBackground(const console::Screen& screen, int item) {
  // Items 1 to 14 fill rows 4 to 17. Row 18 is blank, so item 15 is on row 19 and item 16 on row
  // 20.
  const int row = item <= 14 ? item + 3 : item + 4;
  return screen.cell(row, 4).background;
}

// The one highlighted item, 0 when none is.
int highlightedItem(const console::Screen& screen) {
  // The loop goes on after a match so that a second highlighted label is reported too, as happens
  // when an old highlight is not taken off.
  int found = 0;
  for (int item = 1; item <= 16; ++item) {
    const int background = labelBackground(screen, item);
    EXPECT_TRUE(background == kHighlight || background == kNormal) << item;
    if (background == kHighlight) {
      EXPECT_EQ(found, 0) << "two items highlighted";
      found = item;
    }
  }
  return found;
}

TEST(StartUp, AnythingButOkEndsAtOnceWithTheWarningKept) {
  // The comparison is exact: case counts, and a trailing space as in "OK " is enough to end the
  // program.
  for (const char* answer : {"ok", "", "OK ", "Ok", "NO"}) {
    EditorScenario s;
    s.answer(answer);
    s.run();
    ASSERT_TRUE(s.ended()) << answer;
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_FALSE(s.savedFile());
    EXPECT_EQ(s.screen().text(1, 1, 57),
              "This is ONLY for createing a BRAND NEW configuration file");
    EXPECT_EQ(s.screen().text(2, 1, 70),
              "Do not use this a SECOND time unless you want a NEW configuration File");
    EXPECT_EQ(s.screen().text(3, 1, 80), std::string(80, ' '));
    // Columns count from 1 and the end column is included, so the length of the expected text is
    // also its last column.
    const std::string row4 = std::string("Type 'OK' , in all caps, to continue ") + answer;
    EXPECT_EQ(s.screen().text(4, 1, static_cast<int>(row4.size())), row4);
  }
}

TEST(StartUp, OkPaintsTheMainScreenCellForCell) {
  EditorScenario s;
  s.confirmStart();
  s.run();
  ASSERT_FALSE(s.ended());
  EXPECT_EQ(differences(s.screen(), mainScreenLayout("", "12:00:00")), "");
  // Nothing is selected until the first navigation key. The tests below rely on this start, where
  // Down leads to item 1 and Up to item 16.
  EXPECT_EQ(highlightedItem(s.screen()), 0);
  EXPECT_FALSE(s.device().cursorShown());
}

TEST(MainMenu, UpAndDownMoveTheHighlightAndWrapAround) {
  struct Case {
    std::vector<console::Key> keys;
    int highlighted;
  };
  // Alt-F9 acts as Down and Alt-F1 as Up. The last case goes from nothing to 16, then 15, then
  // back to 16.
  const Case cases[] = {
      {{kDown}, 1},
      {{kUp}, 16},
      {{kDown, kDown, kDown}, 3},
      {{kDown, kUp}, 16},
      {{kUp, kDown}, 1},
      {{kAltF9}, 1},
      {{kAltF1}, 16},
      {{kAltF1, kAltF1, kAltF9}, 16},
  };
  for (const Case& c : cases) {
    EditorScenario s;
    s.confirmStart();
    for (const auto& key : c.keys) {
      s.press(key);
    }
    s.run();
    EXPECT_EQ(highlightedItem(s.screen()), c.highlighted);
  }
}

TEST(MainMenu, EnterWithNothingSelectedDoesNothingVisible) {
  EditorScenario s;
  // The Down after Enter must still reach item 1, which shows that Enter neither opened an item
  // nor set a selection.
  s.confirmStart().press(kEnter).press(kDown);
  s.run();
  EXPECT_EQ(highlightedItem(s.screen()), 1);
  testing_support::ExpectedScreen layout = mainScreenLayout("", "12:00:00");
  // The highlight covers the padded label: 12 characters and 19 spaces make 31 columns, from 4 to
  // 34.
  layout.paint(4, 4, "SysOp's Name" + std::string(19, ' '), 14, kHighlight);
  EXPECT_EQ(differences(s.screen(), layout), "");
}

TEST(MainMenu, OtherKeysChangeNothing) {
  const unsigned char scans[] = {75, 77, 73, 81, 71, 79, 82, 83, 59, 68, 133, 105, 113};
  EditorScenario s;
  // Starting from item 2 makes a move in either direction visible, without the wrap-around coming
  // into play.
  s.confirmStart().press(kDown).press(kDown);
  for (const unsigned char scan : scans) {
    s.press(console::extendedKey(scan));
  }
  // Backspace and Tab are among the ignored keys. Enter and Esc are left out because the menu acts
  // on them.
  s.type("aZ09 q\b\t");
  s.run();
  ASSERT_FALSE(s.ended());
  EXPECT_EQ(highlightedItem(s.screen()), 2);
  EXPECT_FALSE(s.savedFile());
}

TEST(MainMenu, EscClearsTheWindowInBlueAndSavesNothing) {
  EditorScenario s;
  s.confirmStart().press(kDown).press(kEsc);
  s.run();
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_FALSE(s.savedFile());
  testing_support::ExpectedScreen blank;
  // The blue covers rows 1 to 24 only; row 25 is expected as ExpectedScreen starts it.
  for (int row = 1; row <= 24; ++row) {
    blank.fill(row, 1, 80, ' ', 14, 1);
  }
  EXPECT_EQ(differences(s.screen(), blank), "");
}

TEST(MainMenu, SavingAtOnceWritesSixteenEmptyLinesAndTheTerminator) {
  EditorScenario s;
  // From no selection Up goes straight to item 16, so Enter saves without any item having been
  // visited.
  s.confirmStart().press(kUp).press(kEnter);
  s.run();
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.exitStatus(), 0);
  // Sixteen CRLF pairs are 32 bytes and "***" with its own CRLF is 5, which gives the 37 checked
  // below.
  std::string expected;
  for (int line = 0; line < 16; ++line) {
    expected += "\r\n";
  }
  expected += "***\r\n";
  EXPECT_EQ(s.savedFile(), expected);
  EXPECT_EQ(expected.size(), 37U);
  // What the editors save for items never visited is no problem to --check.
  EXPECT_EQ(editor::readConfig(expected).problems, std::vector<editor::ConfigProblem>{});
  // The main screen stays, nothing highlighted.
  EXPECT_EQ(highlightedItem(s.screen()), 0);
  EXPECT_EQ(differences(s.screen(), mainScreenLayout("", "12:00:00"), 2, 25), "");
}

TEST(MainMenu, KeyTypedWhilePaintingIsReadByTheFirstPollAfterTheClockIsPainted) {
  EditorScenario s;
  s.answer("OK");
  s.device().typeAhead({kDown});
  s.run();
  EXPECT_EQ(highlightedItem(s.screen()), 1);
}

TEST(MainMenu, TheClockRunsWhileTheMenuWaitsAndOnlyThen) {
  EditorScenario s;
  // The pause ends between two seconds, so the clock shows whether the time is cut off (12:00:02)
  // or rounded up (12:00:03).
  s.confirmStart().pause(std::chrono::milliseconds{2600}).press(kDown);
  s.run();
  EXPECT_EQ(s.screen().text(1, 72, 79), "12:00:02") << "2.6 s in: the second that has begun";
  EXPECT_EQ(s.screen().cell(1, 72).foreground, 14);
  EXPECT_EQ(s.screen().cell(1, 72).background, 3);
  EXPECT_EQ(s.screen().cell(1, 80).glyph, 0xDB);
  // Not a busy poll: three waits for "OK" and Enter, one per change of the shown
  // second and one for the end of the pause, one for Down and the last one.
  EXPECT_LE(s.device().waitCount(), 3 + 3 + 1 + 1 + 1);
}

TEST(MainMenu, TheHighlightReturnsToTheItemAfterItsHandler) {
  EditorScenario s;
  s.confirmStart().edit(2, "My BBS");
  s.run();
  EXPECT_EQ(highlightedItem(s.screen()), 2);
}

// A click at a screen cell, and the wheel.
console::Key click(int row, int column) {
  // The action is left at its default, which the menu takes as a click. The wheel keys below do
  // the reverse and set only the action, as their position plays no part.
  return console::mouseKey(console::MouseEvent{.row = row, .column = column});
}
const console::Key kWheelUp =
    console::mouseKey(console::MouseEvent{.action = console::MouseAction::kWheelUp});
const console::Key kWheelDown =
    console::mouseKey(console::MouseEvent{.action = console::MouseAction::kWheelDown});

// The item highlighted after these mouse reports in the menu.
int highlightAfter(const std::vector<console::Key>& reports) {
  EditorScenario s;
  s.confirmStart();
  for (const console::Key& report : reports) {
    s.press(report);
  }
  s.run();
  // Reporting must still be on while the menu waits, whatever the reports before it did.
  EXPECT_EQ(s.device().mouseReporting(), console::MouseReporting::kOn);
  return highlightedItem(s.screen());
}

TEST(MainMenuMouse, AClickOnALabelMovesTheHighlightThereAndTheWheelActsAsUpAndDown) {
  EXPECT_EQ(highlightAfter({click(19, 4)}), 15) << "item 15's label, first column";
  EXPECT_EQ(highlightAfter({click(5, 34)}), 2) << "item 2's label, last column";
  // The first click selects item 2. The other four must leave it there, so a wrong hit on any of
  // them shows as a different item.
  EXPECT_EQ(highlightAfter({click(5, 20), click(18, 10), click(5, 35), click(5, 3), click(1, 5)}),
            2)
      << "a blank row, the column after the label, the box and the title bar do nothing";
  // Three steps down reach item 3 and one step up returns to item 2.
  EXPECT_EQ(highlightAfter({kWheelDown, kWheelDown, kWheelDown, kWheelUp}), 2);
  EXPECT_EQ(highlightAfter({kWheelUp}), 16) << "from nothing to the last, as Up";
}

TEST(MainMenuMouse, AClickOnTheHighlightedItemActsAsEnterAndReportsInTheFieldTypeNothing) {
  EditorScenario s;
  // The first click only selects item 1; the second, elsewhere on the same label, opens its field.
  s.confirmStart().press(click(4, 4)).press(click(4, 30));
  // Three reports arrive between "J" and "o": a click in the field, the wheel and a click on the
  // label. None may add a character, leave the field or beep.
  s.type("J").press(click(4, 40)).press(kWheelDown).press(click(4, 4)).type("o");
  s.press(kEnter).press(kUp).press(kEnter);  // Up from item 1 is item 16, the save
  s.run();
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.device().bellCount(), 0);
  const std::string saved = s.savedFile().value_or("");
  EXPECT_EQ(saved.substr(0, saved.find('\r')), "Jo");
}

}  // namespace
