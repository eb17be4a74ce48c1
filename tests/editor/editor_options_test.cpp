// Collecting menu options: the dialogue on the backdrop, confirmation, refusal, saving.
#include <gtest/gtest.h>

#include "tests/support/editor_scenario.h"
#include "tests/support/main_screen_layout.h"

namespace {

using testing_support::EditorScenario;
using testing_support::kCtrlC;
using testing_support::kEnter;
using testing_support::mainScreenLayout;

// Answers the five questions and the confirmation of one option.
EditorScenario& addOption(EditorScenario& s, const std::array<std::string, 5>& answers,
                          std::string_view confirmation = "Y") {
  // The dialogue must already be at its first question, either through item 15 or because a
  // rejection has just started it again.
  for (const std::string& answer : answers) {
    s.answer(answer);
  }
  // Returning the scenario lets a caller chain the keys that follow the confirmation.
  return s.answer(confirmation);
}

// One option's answers in the order of the questions. The tag goes into both key and path, so
// options built from different tags can be told apart in the saved file.
std::array<std::string, 5> option(const std::string& tag) {
  return {tag, "C:\\SCREENS\\" + tag + ".ANS", "50", "30", "19.95"};
}

// Five CRLF lines for each option, without the terminator, which the tests append themselves.
std::string records(const std::vector<std::array<std::string, 5>>& options) {
  std::string text;
  for (const auto& answers : options) {
    for (const std::string& answer : answers) {
      text += answer + "\r\n";
    }
  }
  return text;
}

// What the settings part of the file looks like when items 1 to 14 were never visited: sixteen
// bare line ends. The tests put it in front of the expected option records.
const std::string kSixteenEmptySettings = [] {
  std::string lines;
  for (int i = 0; i < 16; ++i) {
    lines += "\r\n";
  }
  return lines;
}();

TEST(AddMenuOption, FirstHeadingAndQuestionsOnTheBackdrop) {
  EditorScenario s;
  // "A" is finished with Enter, but the path is only typed, so the run stops inside the second
  // question with the cursor still waiting there.
  s.confirmStart().choose(15).answer("A").type("C:\\X");
  s.run();
  ASSERT_FALSE(s.ended());
  const console::Screen& screen = s.screen();
  testing_support::ExpectedScreen expected = mainScreenLayout("", "");
  expected.fill(1, 72, 79, '\xDB', 3, 0);  // the clock is not shown on the backdrop
  for (int row = 3; row <= 22; ++row) {
    expected.fill(row, 1, 80, '\xB0', 7, 0);
  }
  // Row 2 has to be filled before the heading is painted on it, because the later paint replaces
  // what is there.
  expected.fill(2, 1, 80, '\xB0', 7, 0);
  expected.paint(2, 3, "Menu Option #:  1 ", 14, 1);
  expected.paint(4, 1, "Which Keyboard Key Will Choose This Option ? ", 14, 1);
  expected.paint(5, 1, ":> A", 14, 1);
  expected.paint(7, 1, "What is the FULL path and FILENAME of This options Display Screen ? ", 14,
                 1);
  expected.paint(8, 1, ":> C:\\X", 14, 1);
  EXPECT_EQ(differences(screen, expected), "");
  EXPECT_TRUE(s.device().cursorShown());
  // The prompt ":> " and the four typed characters take columns 1 to 7, so the cursor waits in
  // column 8 of row 8.
  EXPECT_EQ(screen.cursor(), (console::Position{8, 8}));
}

TEST(AddMenuOption, AcceptedOptionReturnsToTheMainScreenWithItsCount) {
  EditorScenario s;
  s.confirmStart().choose(15);
  addOption(s, option("A"));
  s.run();
  testing_support::ExpectedScreen expected = mainScreenLayout("1", "12:00:00");
  // Item 15 keeps the highlight when the dialogue returns. Its label is 16 characters padded by 15
  // spaces, the same 31 columns as the other labels.
  expected.paint(19, 4, "Add Menu Options" + std::string(15, ' '), 14, 7);
  EXPECT_EQ(differences(s.screen(), expected), "");
}

TEST(AddMenuOption, RejectedOptionIsAskedAgainUnderTheSameNumber) {
  EditorScenario s;
  s.confirmStart().choose(15);
  // Item 15 is not chosen again after "N": the dialogue goes back to its first question by itself,
  // and "B" is the answer to that.
  addOption(s, option("A"), "N").answer("B");
  s.run();
  EXPECT_EQ(s.screen().text(2, 3, 20), "Menu Option #:  1 ");
  EXPECT_EQ(s.screen().text(5, 1, 4), ":> B") << "the questions start empty again";

  // The rejected answers are replaced in the same slot and never saved.
  EditorScenario saved;
  saved.confirmStart().choose(15);
  // "A" is rejected and "B" takes its slot, so "C" becomes the second option. The count on the
  // screen must be 2, not 3.
  addOption(saved, option("A"), "n");
  addOption(saved, option("B"));
  saved.choose(15);
  addOption(saved, option("C"));
  saved.choose(16);
  saved.run();
  EXPECT_EQ(saved.savedFile(),
            kSixteenEmptySettings + records({option("B"), option("C")}) + "***\r\n");
  EXPECT_EQ(saved.screen().text(22, 3, 31), "Menu Options Added So Far : 2");
}

// The door would take a key of "***" for the end of the records and lose the rest.
TEST(AddMenuOption, AKeyThatWouldEndTheRecordsIsRefusedWithABeepAndAskedAgain) {
  EditorScenario s;
  // The refused key leaves the dialogue at the key question, so addOption can go on with a full
  // set of five answers.
  s.confirmStart().choose(15).answer("***");
  addOption(s, option("A"));
  s.choose(16);
  s.run();
  EXPECT_EQ(s.device().screensAtBells().size(), 1U);
  EXPECT_EQ(s.savedFile(), kSixteenEmptySettings + records({option("A")}) + "***\r\n");
  EXPECT_EQ(s.screen().text(22, 3, 31), "Menu Options Added So Far : 1");
}

// Clicks and the wheel, which the dialogue has no use for: each is taken and does
// nothing, at a question as at the confirmation.
TEST(AddMenuOption, MouseReportsAreTakenAndDoNothing) {
  // The second click is on the cell where the main menu has item 15's label. Inside the dialogue
  // it must not work as a menu choice.
  const std::vector<console::Key> reports = {
      console::mouseKey(console::MouseEvent{.row = 5, .column = 3}),
      console::mouseKey(console::MouseEvent{.row = 19, .column = 4}),
      console::mouseKey(console::MouseEvent{.action = console::MouseAction::kWheelDown}),
      console::mouseKey(console::MouseEvent{.action = console::MouseAction::kWheelUp})};
  const auto pressAll = [&](EditorScenario& s) {
    for (const console::Key& report : reports) {
      s.press(report);
    }
  };
  // Two runs with the same typing, one with the reports added. Both must end with the same text on
  // every row and the cursor in the same place.
  EditorScenario clicked;
  clicked.confirmStart().choose(15).type("A");
  pressAll(clicked);
  EditorScenario typed;
  typed.confirmStart().choose(15).type("A");
  clicked.run();
  typed.run();
  for (int row = 1; row <= console::kRows; ++row) {
    EXPECT_EQ(clicked.screen().text(row), typed.screen().text(row)) << "row " << row;
  }
  EXPECT_EQ(clicked.screen().cursor(), typed.screen().cursor());

  EditorScenario saved;
  saved.confirmStart().choose(15);
  pressAll(saved);
  for (const std::string& answer : option("A")) {
    saved.answer(answer);
  }
  // The reports come once before the first answer and once more while the confirmation waits. A
  // report taken as a key would end up in an answer or accept the option early.
  pressAll(saved);
  saved.answer("Y").choose(16);
  saved.run();
  EXPECT_EQ(saved.device().bellCount(), 0);
  EXPECT_EQ(saved.savedFile(), kSixteenEmptySettings + records({option("A")}) + "***\r\n");
}

TEST(AddMenuOption, EveryOtherConfirmationAccepts) {
  // Only a lone "N" or "n" rejects. Longer words that start with it, a leading space and an empty
  // reply all accept.
  for (const char* confirmation : {"Y", "y", "No", "NO", "nn", "", " N"}) {
    EditorScenario s;
    s.confirmStart().choose(15);
    addOption(s, option("A"), confirmation);
    s.choose(16);
    s.run();
    EXPECT_EQ(s.savedFile(), kSixteenEmptySettings + records({option("A")}) + "***\r\n")
        << '"' << confirmation << '"';
  }
}

TEST(AddMenuOption, FiveEmptyAnswersTakeASlot) {
  EditorScenario s;
  s.confirmStart().choose(15);
  // Empty answers are still an option: its five blank lines stand in the file between the settings
  // and the terminator.
  addOption(s, {"", "", "", "", ""});
  s.choose(16);
  s.run();
  EXPECT_EQ(s.savedFile(), kSixteenEmptySettings + "\r\n\r\n\r\n\r\n\r\n" + "***\r\n");
}

TEST(AddMenuOption, TenOptionsThenRefusalsSaveExactlyTen) {
  EditorScenario s;
  s.confirmStart();
  std::vector<std::array<std::string, 5>> taken;
  for (int k = 1; k <= 10; ++k) {
    taken.push_back(option(std::to_string(k)));
    s.choose(15);
    // The tenth is asked again like any other: "N" does not count an entry.
    if (k == 10) {
      // Were the rejected try counted, the accepted one after it would be an eleventh entry and be
      // refused, leaving the tenth option out of the file.
      addOption(s, option("rejected"), "N");
    }
    addOption(s, taken.back());
  }
  // Both extra choices of item 15 are refused and lead back to the menu without a further key, so
  // the save that follows is still reached.
  s.choose(15).choose(15).choose(16);
  s.run();
  ASSERT_TRUE(s.ended());
  const std::string file = s.savedFile().value_or("");
  EXPECT_EQ(file, kSixteenEmptySettings + records(taken) + "***\r\n");
  // 16 settings, 10 options of 5 lines and the terminator make 16 + 50 + 1 = 67 lines.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 67);
  EXPECT_EQ(s.screen().text(22, 3, 33), "Menu Options Added So Far : 10\xB0");
  // Two refusals, each on the backdrop.
  ASSERT_EQ(s.device().bellCount(), 2);
  // The screen as it was at each bell shows the backdrop already painted, but no "Menu Option #:"
  // heading in row 2: the refusal comes before any question is asked.
  for (const console::Screen& atBell : s.device().screensAtBells()) {
    EXPECT_EQ(atBell.cell(10, 10).glyph, 0xB0);
    EXPECT_EQ(atBell.text(2, 3, 16), std::string(14, '\xB0'));
  }
}

TEST(AddMenuOption, AnswerStopsAt255CharactersAndPushesTheNextQuestionsDown) {
  EditorScenario s;
  // One character over the limit. The 256th is refused with a beep, and the Enter after it still
  // accepts the 255 that fitted.
  s.confirmStart().choose(15).answer(std::string(256, 'k'));
  s.run();
  EXPECT_EQ(s.device().screensAtBells().size(), 1U);
  const console::Screen& screen = s.screen();
  // ":> " and 255 characters fill rows 5-7 and 18 columns of row 8.
  EXPECT_EQ(screen.text(8, 1, 19), std::string(18, 'k') + "\xB0");
  // The prompt and answer take 3 + 255 = 258 cells, three full rows and 18 more. The next question
  // keeps its one blank row and so starts on row 10 instead of row 7.
  EXPECT_EQ(screen.text(10, 1, 20), "What is the FULL pat");
}

TEST(AddMenuOption, CtrlCBreaksOffTheWholeProgram) {
  EditorScenario s;
  s.confirmStart().choose(15).type("AB").press(kCtrlC);
  s.run();
  ASSERT_TRUE(s.ended());
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_FALSE(s.savedFile());
  // The break message follows directly on the unfinished answer, in the same row.
  EXPECT_EQ(s.screen().text(5, 1, 12), ":> AB*Break*");
}

TEST(AddMenuOption, RefusalFromTheEleventhEntryKeepsTheCountLine) {
  EditorScenario s;
  s.confirmStart().choose(15);
  for (int k = 1; k <= 10; ++k) {
    addOption(s, option(std::to_string(k)));
    // Item 15 is still highlighted after an option is accepted, so Enter alone opens the next one.
    // The tenth gets no Enter here, because the one after the loop is the eleventh entry, which is
    // refused.
    if (k < 10) {
      s.press(kEnter);
    }
  }
  s.press(kEnter);
  s.run();
  ASSERT_FALSE(s.ended());
  EXPECT_EQ(s.device().screensAtBells().size(), 1U);
  testing_support::ExpectedScreen expected = mainScreenLayout("10", "12:00:00");
  expected.paint(19, 4, "Add Menu Options" + std::string(15, ' '), 14, 7);
  EXPECT_EQ(differences(s.screen(), expected), "");
}

}  // namespace
