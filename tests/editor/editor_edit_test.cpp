// paysetup --edit in-process: the current values in their fields, settings changed or
// kept, options changed, removed and added.
#include <gtest/gtest.h>

#include "tests/support/crlf_lines.h"
#include "tests/support/editor_scenario.h"
#include "tests/support/main_screen_layout.h"

namespace {

using testing_support::crLfText;
using testing_support::EditorScenario;
using testing_support::kBackspace;
using testing_support::kEnter;

const std::vector<std::string> kSettings = {
    "Pat Sysop", "The Board", "C:\\W.ANS", "C:\\M.ANS", "C:\\INV\\", "C:\\DL\\", "Fee:", "25",
    "1000",      "Tax:",      "825",       "10000",     "NY",        "Y",        "n",    "N"};

// The five answers of one option in the order they are asked and saved: key, display screen,
// level, days, cost. Tests replace single answers by index, so the order matters.
std::vector<std::string> option(const std::string& tag) {
  return {tag, "C:\\" + tag + ".ANS", "50", "30", "19.95"};
}

std::string configFile(const std::vector<std::string>& settings,
                       const std::vector<std::vector<std::string>>& options) {
  // Settings come first, then five lines for each option with nothing between them, then the "***"
  // that ends the records. With two options that is 16 + 10 + 1 = 27 lines.
  std::vector<std::string> lines = settings;
  for (const auto& answers : options) {
    lines.insert(lines.end(), answers.begin(), answers.end());
  }
  lines.emplace_back("***");
  return crLfText(lines);
}

// Built from kSettings during static initialization, so it has to stay below it in this file.
const std::string kTwoOptions = configFile(kSettings, {option("A"), option("B")});

// Saves from wherever the scenario is and runs it on the file.
std::string savedAfter(EditorScenario& s, const std::string& file) {
  // Input is scripted before the run: the save is queued behind whatever the caller has queued,
  // and only then does runEditing play it all. The keys before it must therefore lead back to the
  // main menu.
  s.choose(16);
  s.runEditing(file);
  EXPECT_TRUE(s.ended());
  // A run that saved nothing gives an empty string, which fails the caller's comparison instead of
  // throwing.
  return s.savedFile().value_or("");
}

TEST(EditExisting, MainScreenShowsEachValueInItsFieldAndTheLoadedCount) {
  EditorScenario s;
  s.runEditing(kTwoOptions);
  ASSERT_FALSE(s.ended());
  testing_support::ExpectedScreen expected = testing_support::mainScreenLayout("2", "12:00:00");
  for (int item = 1; item <= 14; ++item) {
    // Lines 9 and 12 are the divisors, which have no item of their own.
    const int line = item <= 8 ? item : item <= 10 ? item + 1 : item + 2;
    expected.paint(item + 3, 38, kSettings[static_cast<std::size_t>(line - 1)], 7, 0);
  }
  EXPECT_EQ(testing_support::differences(s.screen(), expected), "");
}

// A stored form feed, bell or tab is shown as its glyph in its one cell, wherever the
// value is shown: acted on, the form feed would blank the main screen.
TEST(EditExisting, ControlCodesInValuesShowAsGlyphsAndActOnNothing) {
  // Eleven characters, control codes included, which is why the check below reads columns from
  // column to column + 10. A code that was acted on instead of shown would shift or lose cells.
  const std::string value = "Pat\x0c\x07\tSysop";
  std::vector<std::string> settings = kSettings;
  settings[0] = value;
  const std::string file = configFile(settings, {option(value)});
  struct Place {
    const char* name;
    int item;  // 0: the main screen as it waits
    int row;
    int column;
  };
  for (const Place& place : {Place{"main screen", 0, 4, 38}, Place{"field", 1, 4, 38},
                             Place{"option list", 15, 4, 10}}) {
    EditorScenario s;
    // Item 0 queues no choice, so the main screen itself is what gets examined.
    if (place.item != 0) {
      s.choose(place.item);
    }
    s.runEditing(file);
    ASSERT_FALSE(s.ended()) << place.name;
    EXPECT_EQ(s.screen().text(place.row, place.column, place.column + 10), value) << place.name;
    // find gives 0 only when the list heading starts exactly at column 3, so this also proves
    // which of the screens was reached: the heading must be there for item 15 and absent for the
    // other two.
    EXPECT_EQ(s.screen().text(2, 3, 31).find("Menu Options Added So Far"),
              place.item == 15 ? 0U : std::string::npos)
        << place.name;
    EXPECT_EQ(s.device().bellCount(), 0) << place.name;
  }
  EditorScenario s;
  s.runEditing(file);
  testing_support::ExpectedScreen expected = testing_support::mainScreenLayout("1", "12:00:00");
  for (int item = 1; item <= 14; ++item) {
    const int line = item <= 8 ? item : item <= 10 ? item + 1 : item + 2;
    expected.paint(item + 3, 38, settings[static_cast<std::size_t>(line - 1)], 7, 0);
  }
  EXPECT_EQ(testing_support::differences(s.screen(), expected), "") << "the rest stands as drawn";
}

TEST(EditExisting, FieldStartsWithTheValueAndBackspaceRemovesFromItsEnd) {
  EditorScenario s;
  // Five backspaces take away "Sysop" but leave the space before it, so typing "Lee" gives "Pat
  // Lee".
  s.choose(1).press(kBackspace, 5).type("Lee");
  s.runEditing(kTwoOptions);
  EXPECT_EQ(s.screen().text(4, 37, 45), ">Pat Lee\xB0");
  EXPECT_EQ(s.screen().cell(4, 38).foreground, 14) << "the text in the field as typed";

  EditorScenario saved;
  // The same edit, now finished with Enter, since the first scenario stays inside the field to
  // show it half done. Only the first line of the file may differ.
  saved.choose(1).press(kBackspace, 5).answer("Lee");
  std::vector<std::string> changed = kSettings;
  changed[0] = "Pat Lee";
  EXPECT_EQ(savedAfter(saved, kTwoOptions), configFile(changed, {option("A"), option("B")}));
}

TEST(EditExisting, EnterKeepsEveryValueWithoutAskingForAnAnswer) {
  EditorScenario s;
  for (int item = 1; item <= 14; ++item) {
    s.choose(item).press(kEnter);
  }
  EXPECT_EQ(savedAfter(s, kTwoOptions), kTwoOptions);
  EXPECT_EQ(s.device().bellCount(), 0) << "no required answer was missing";
}

TEST(EditExisting, ItemFifteenListsTheOptionsAndAsksWhichOne) {
  EditorScenario s;
  s.choose(15);
  s.runEditing(kTwoOptions);
  const console::Screen& screen = s.screen();
  EXPECT_EQ(screen.text(2, 3, 31), "Menu Options Added So Far : 2");
  // The row is painted only as far as its text, which ends at column 62. The six backdrop glyphs
  // after it confirm that nothing pads the line.
  EXPECT_EQ(
      screen.text(4, 1, 68),
      " 1  Key: A  Level: 50  Days: 30  Cost: 19.95  Screen: C:\\A.ANS\xB0\xB0\xB0\xB0\xB0\xB0");
  EXPECT_EQ(screen.text(5, 1, 10), " 2  Key: B");
  EXPECT_EQ(screen.text(7, 1, 59), "Which Option # Will You Change or Remove (Enter Adds One) ?");
  EXPECT_EQ(screen.text(8, 1, 3), ":> ");
  EXPECT_EQ(screen.cell(4, 1).foreground, 14);
  EXPECT_EQ(screen.cell(4, 1).background, 1);
}

TEST(EditExisting, ChangingAnOptionOffersItsAnswers) {
  EditorScenario s;
  // "2" picks the option and "C" asks to change it. The key question then opens holding "B", so
  // the typed "X" lands behind it.
  s.choose(15).answer("2").answer("C").type("X");
  s.runEditing(kTwoOptions);
  EXPECT_EQ(s.screen().text(2, 3, 20), "Menu Option #:  2 ");
  EXPECT_EQ(s.screen().text(5, 1, 5), ":> BX");

  EditorScenario saved;
  // An empty reply to the change-or-remove question means change, just as "C" does.
  saved.choose(15).answer("2").answer("");
  // "K" extends the key to "BK", three Enters keep screen, level and days, and two backspaces turn
  // "19.95" into "19." before "5" makes it "19.5".
  saved.answer("K").press(kEnter, 3).press(kBackspace, 2).answer("5");
  saved.answer("Y");
  std::vector<std::string> changed = option("B");
  changed[0] = "BK";
  changed[4] = "19.5";
  EXPECT_EQ(savedAfter(saved, kTwoOptions), configFile(kSettings, {option("A"), changed}));
  EXPECT_EQ(saved.screen().text(22, 3, 31), "Menu Options Added So Far : 2");
}

TEST(EditExisting, RejectingAChangeAsksAgainFromTheAnswersBeforeIt) {
  EditorScenario s;
  s.choose(15).answer("1").answer("c");
  // "Z" makes the key "AZ" and four Enters keep the rest before "N" rejects it all. The five
  // Enters that follow must then keep "A", not "AZ", or the saved file would differ.
  s.answer("Z").press(kEnter, 4).answer("N");
  s.press(kEnter, 5).answer("Y");
  EXPECT_EQ(savedAfter(s, kTwoOptions), kTwoOptions);
}

TEST(EditExisting, RemovingAnOptionMovesTheLaterOnesUp) {
  EditorScenario s;
  s.choose(15).answer("1").answer("R");
  EXPECT_EQ(savedAfter(s, kTwoOptions), configFile(kSettings, {option("B")}));
  EXPECT_EQ(s.screen().text(22, 3, 31), "Menu Options Added So Far : 1");

  EditorScenario both;
  // The last option goes first, so option 1 still has its number when it is removed in turn.
  both.choose(15).answer("2").answer("r").choose(15).answer("1").answer("r");
  EXPECT_EQ(savedAfter(both, kTwoOptions), configFile(kSettings, {}));
  // With no options left the count is blank, not "0": the backdrop shows directly after the colon
  // and space.
  EXPECT_EQ(both.screen().text(22, 3, 31), "Menu Options Added So Far : \xB0");
}

TEST(EditExisting, EnterAloneAddsAnOptionAfterTheLastOne) {
  EditorScenario s;
  s.choose(15).press(kEnter);
  s.runEditing(kTwoOptions);
  EXPECT_EQ(s.screen().text(2, 3, 20), "Menu Option #:  3 ");

  EditorScenario saved;
  saved.choose(15).press(kEnter);
  for (const std::string& answer : option("C")) {
    saved.answer(answer);
  }
  saved.answer("Y");
  EXPECT_EQ(savedAfter(saved, kTwoOptions),
            configFile(kSettings, {option("A"), option("B"), option("C")}));
}

TEST(EditExisting, WithoutOptionsItemFifteenAddsAtOnce) {
  EditorScenario s;
  s.choose(15);
  // With nothing to list, the which-option question is skipped and the heading for option 1
  // appears without a further key.
  s.runEditing(configFile(kSettings, {}));
  EXPECT_EQ(s.screen().text(2, 3, 20), "Menu Option #:  1 ");
}

TEST(EditExisting, AnyOtherChoiceBeepsAndChangesNothing) {
  // With two options loaded, "3" is just past the end, and " 1" shows that the reply is not
  // trimmed. Each wrong reply returns to the main menu, or the save queued by savedAfter would not
  // be reached.
  for (const char* answer : {"0", "3", "x", " 1", "-1", "999"}) {
    EditorScenario s;
    s.choose(15).answer(answer);
    EXPECT_EQ(savedAfter(s, kTwoOptions), kTwoOptions) << answer;
    EXPECT_EQ(s.device().bellCount(), 1) << answer;
  }
}

}  // namespace
