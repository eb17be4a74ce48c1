// The real paysetup on a terminal: the ways a run ends, what it leaves in credit.cnf and
// on the terminal, the running clock, and keys read as a script from a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/screen.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/door_directory.h"
#include "tests/support/main_screen_labels.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/terminal_expectations.h"
#include "tests/support/terminal_session.h"

namespace {

namespace fs = std::filesystem;
using console::kBlue;
using console::kCyan;
using console::kLightGrey;
using console::kYellow;
using std::chrono_literals::operator""ms;
using testing_support::expectTerminalRestored;
using testing_support::itemRow;
using testing_support::kCountLine;
using testing_support::kItemCount;
using testing_support::kLabelColumn;
using testing_support::kMarkerColumn;
using testing_support::kStartPrompt;
using testing_support::labelIn;
using testing_support::TerminalSession;
using testing_support::hostkey::kDown;
using testing_support::hostkey::kEnter;
using testing_support::hostkey::kEsc;
using testing_support::hostkey::kUp;

// Counts lines of credit.cnf, not menu items, and the two numberings part company: the answer to
// item 12 is saved as the fourteenth line.
constexpr int kSettingCount = 16;

// Unlike anything a save writes, since a saved record has sixteen lines before its terminator. A
// run that rewrote the file could therefore not pass for one that left it alone.
const std::string kOldConfig = "An older configuration\r\n***\r\n";

// A count of zero or less gives no keys at all, so a caller stepping from one item to another must
// go downwards in the list.
std::string repeated(std::string_view key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) {
    keys += key;
  }
  return keys;
}

// The sixteen settings, then the option records of five lines each, then the terminator.
std::string configText(std::vector<std::string> settings,
                       const std::vector<std::vector<std::string>>& options = {}) {
  // Settings left out become empty lines: configText({}) is sixteen bare line ends and the
  // terminator, and configText({"Jane Doe"}) fills the first line and pads fifteen. A list longer
  // than sixteen would be cut.
  settings.resize(kSettingCount);
  for (const auto& option : options) {
    settings.insert(settings.end(), option.begin(), option.end());
  }
  settings.emplace_back("***");
  return testing_support::crLfText(settings);
}

// Cells holding plain ASCII, read one by one because the rows around them hold
// multi-byte glyphs; anything else shows as '?'.
std::string asciiCells(const TerminalSession& session, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    // Both ends are included: columns 3 to 30 give 28 characters. The result keeps its blanks, so
    // a comparison with == needs a text of exactly that length.
    const char32_t glyph = session.cell(row, column).glyph;
    text += glyph < 0x80 ? static_cast<char>(glyph) : '?';
  }
  return text;
}

// Item's label yellow on light grey and every other label yellow on blue; item 0: none
// highlighted.
bool onlyHighlighted(const TerminalSession& session, int highlighted) {
  // Item numbers start at 1, so a highlighted of 0 matches none of them and each label has to be
  // on blue. Checking the others as well catches a highlight that was drawn anew but not removed
  // from its old place.
  for (int item = 1; item <= kItemCount; ++item) {
    if (!labelIn(session, item, item == highlighted ? kLightGrey : kBlue)) {
      return false;
    }
  }
  return true;
}

// Confirms the start and waits for the main screen with nothing highlighted.
void startEditing(TerminalSession& session) {
  // ASSERT_TRUE returns from the enclosing function without a value, so the helpers that use it
  // have to return void.
  ASSERT_TRUE(testing_support::confirmStart(session)) << session.screenText();
  // The screen arrives in pieces. Waiting for both the count line and the labels keeps a test from
  // typing at, or comparing, a half-drawn menu.
  ASSERT_TRUE(session.waitUntil([&] {
    return asciiCells(session, 22, 3, 30) == kCountLine && onlyHighlighted(session, 0);
  })) << session.screenText();
}

// The field discards keys typed before it starts, so the value goes in only once the
// field's marker shows.
void enterValue(TerminalSession& session, int item, std::string_view value) {
  ASSERT_TRUE(session.waitUntil([&] {
    return session.cell(itemRow(item), kMarkerColumn).glyph == U'>';
  })) << "no field for item "
      << item << "\n"
      << session.screenText();
  session.type(std::string(value) + "\r");
}

// Answers the option dialogue once its heading shows.
void addOption(TerminalSession& session, int number, const std::vector<std::string>& answers) {
  // The blank after the number is part of the match, so option 1 is not taken for option 10. For
  // option 1 the heading has 18 characters, in columns 3 to 20.
  const std::string heading = "Menu Option #:  " + std::to_string(number) + " ";
  ASSERT_TRUE(session.waitUntil([&] {
    return asciiCells(session, 2, 3, 2 + static_cast<int>(heading.size())) == heading;
  })) << session.screenText();
  // The answers follow one another without a wait for each question, unlike enterValue, which must
  // see its field first.
  for (const std::string& answer : answers) {
    session.type(answer + "\r");
  }
  // Agrees to the dialogue's closing question. This key is not one of the record's five lines.
  session.type("Y\r");
}

class PaysetupEndToEnd : public ::testing::Test {
 protected:
  [[nodiscard]] TerminalSession::Options paysetup() const {
    return testing_support::startIn(door_.path(), PAYSETUP_PATH);
  }

  // Keys from a file outside the door's directory, standard error captured.
  [[nodiscard]] TerminalSession::Options paysetupWithKeys(std::string_view keys) const {
    // Kept in root() and not in path(), where it would count as a stray entry in
    // expectOnlyConfigInDirectory.
    const fs::path script = door_.root() / "keys";
    // The unnamed stream is closed at the end of this statement, so the keys are in the file
    // before a session opens it. Binary mode keeps each \r as it is.
    std::ofstream(script, std::ios::binary) << keys;
    TerminalSession::Options options = paysetup();
    options.standardInputFile = script;
    options.captureStandardError = true;
    return options;
  }

  // Uses EXPECT_TRUE because a function that returns a value cannot use ASSERT_TRUE. Without a
  // file it records the failure and returns an empty text, and the caller's comparison goes on.
  [[nodiscard]] std::string savedConfig() const {
    const std::optional<std::string> saved = testing_support::fileContents(door_.configFile());
    EXPECT_TRUE(saved) << "no credit.cnf";
    return saved.value_or("");
  }

  void writeOldConfig() const { std::ofstream(door_.configFile(), std::ios::binary) << kOldConfig; }

  // The old file exactly as it was, and nothing else in the directory.
  void expectOldConfigUntouched() const {
    EXPECT_EQ(savedConfig(), kOldConfig);
    expectOnlyConfigInDirectory();
  }

  // Compares the whole listing, so a leftover lock or temporary file fails it. A save over an
  // older file leaves credit.cnf.bak as well, so this suits runs that save nothing or start
  // without a credit.cnf.
  void expectOnlyConfigInDirectory() const {
    EXPECT_EQ(testing_support::entries(door_.path()), std::set<std::string>{"credit.cnf"});
  }

 private:
  // GoogleTest builds a new fixture for each test, so no test sees a file that another one left.
  testing_support::DoorDirectory door_{"paysetup-e2e"};
};

TEST_F(PaysetupEndToEnd, MovesTheHighlightAndSavesAnEmptyRecordKeepingTheMainScreen) {
  TerminalSession session(paysetup());
  startEditing(session);

  session.type(repeated(kDown, 2));
  EXPECT_TRUE(session.waitUntil([&] { return onlyHighlighted(session, 2); }))
      << session.screenText();
  // From item 2 upwards past item 1 to the last item.
  session.type(repeated(kUp, 2));
  EXPECT_TRUE(session.waitUntil([&] { return onlyHighlighted(session, 16); }))
      << session.screenText();

  // The last item is the one that saves and quits, so Enter on it ends the program.
  session.type(kEnter);
  ASSERT_EQ(session.waitForExit(), 0) << session.screenText();
  EXPECT_EQ(savedConfig(), configText({}));
  // Sixteen empty lines of two bytes are 32, and the terminator with its line end adds 5. The
  // plain number checks the size without relying on configText.
  EXPECT_EQ(savedConfig().size(), 37U);
  expectOnlyConfigInDirectory();
  EXPECT_EQ(asciiCells(session, itemRow(16), kLabelColumn, kLabelColumn + 19),
            "Exit (Quit and Save)");
  EXPECT_EQ(asciiCells(session, 22, 3, 30), kCountLine);
  EXPECT_TRUE(onlyHighlighted(session, 0)) << "every label back in its normal colours";
  expectTerminalRestored(session);
  EXPECT_EQ(session.cursor().row, 25) << "below the drawing";
  EXPECT_EQ(session.cursor().column, 1);
}

TEST_F(PaysetupEndToEnd, AnAnswerOtherThanOkEndsAtOnceKeepingTheWarning) {
  writeOldConfig();
  TerminalSession session(paysetup());
  // Waits for the question alone, since startEditing would answer it with OK.
  ASSERT_TRUE(session.waitForText(kStartPrompt)) << session.screenText();

  session.type("no\r");
  ASSERT_EQ(session.waitForExit(), 0) << session.screenText();
  EXPECT_EQ(session.rowText(1).substr(0, 57),
            "This is ONLY for createing a BRAND NEW configuration file");
  // The two extra characters are the echoed answer, which has to stay on the screen behind the
  // question.
  EXPECT_EQ(session.rowText(4).substr(0, kStartPrompt.size() + 2),
            std::string(kStartPrompt) + "no");
  expectOldConfigUntouched();
  expectTerminalRestored(session);
}

TEST_F(PaysetupEndToEnd, EscInTheMenuBlanksTheWindowInBlueAndSavesNothing) {
  writeOldConfig();
  TerminalSession session(paysetup());
  startEditing(session);

  session.type(kEsc);
  ASSERT_EQ(session.waitForExit(), 0) << session.screenText();
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const testing_support::CellView cell = session.cell(row, column);
      // ASSERT_TRUE stops at the first wrong cell; a screen that was not blanked would otherwise
      // report up to 1920 of them.
      ASSERT_TRUE(cell.glyph == U' ' && cell.background == kBlue)
          << "row " << row << " column " << column << ": " << cell;
    }
  }
  expectOldConfigUntouched();
  expectTerminalRestored(session);
}

TEST_F(PaysetupEndToEnd, TheClockShowsTheLocalTimeAndRunsWhileTheMenuWaits) {
  // The program's environment is the session's alone: TZ makes its local time UTC, which
  // the test can tell without knowing the machine's zone.
  TerminalSession::Options options = paysetup();
  options.environment = {{"TZ", "UTC0"}};
  TerminalSession session(options);
  startEditing(session);

  const auto clock = [&] { return asciiCells(session, 1, 72, 79); };
  // Kept in a named string because the smatch below points into it.
  const std::string first = clock();
  std::smatch time;
  ASSERT_TRUE(
      std::regex_match(first, time, std::regex("([01][0-9]|2[0-3]):([0-5][0-9]):([0-5][0-9])")))
      << first;
  constexpr long kDay = 24L * 60 * 60;
  const long shown = std::stol(time[1]) * 3600 + std::stol(time[2]) * 60 + std::stol(time[3]);
  const long now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count() %
                   kDay;
  // Takes the shorter way round midnight: with 23:59:59 shown (86399) and 1 second past midnight
  // now, apart is 86398 and kDay - apart is 2, which still passes.
  const long apart = std::abs(now - shown) % kDay;
  EXPECT_LE(std::min(apart, kDay - apart), 2) << "shown " << first;

  // No key is typed here, so a change can come only from the clock itself. The limit leaves room
  // for two ticks.
  EXPECT_TRUE(session.waitUntil([&] { return clock() != first; }, 2500ms))
      << "the clock still shows " << first;
  for (int column = 72; column <= 79; ++column) {
    EXPECT_EQ(session.cell(1, column).foreground, kYellow) << "column " << column;
    EXPECT_EQ(session.cell(1, column).background, kCyan) << "column " << column;
  }
}

TEST_F(PaysetupEndToEnd, ValuesTypedIntoSeveralFieldsAreSavedWithTheirEndings) {
  struct Edit {
    int item;
    std::string_view typed;
  };
  // In ascending order, because the loop below reaches each item with Down alone: 1, 4, 2, 1 and 4
  // steps, then 4 more to item 16.
  const std::array<Edit, 5> edits = {{
      {1, "Jane Doe"},
      {5, "C:\\INVOICES"},
      {7, "%4 Credit Card Fee"},
      {8, "25"},
      {12, "Y"},
  }};
  TerminalSession session(paysetup());
  startEditing(session);

  int selection = 0;
  for (const Edit& edit : edits) {
    session.type(repeated(kDown, edit.item - selection) + "\r");
    // The next count of steps starts here, as the highlight stays on an item once its field is
    // finished.
    selection = edit.item;
    enterValue(session, edit.item, edit.typed);
  }
  session.type(repeated(kDown, kItemCount - selection) + "\r");

  ASSERT_EQ(session.waitForExit(), 0) << session.screenText();
  // What is saved differs from what was typed: the path gains a backslash, the fee text a colon,
  // and a line with 1000 follows the 25. Five edits thus fill six lines.
  std::vector<std::string> settings(kSettingCount);
  settings[0] = "Jane Doe";
  settings[4] = "C:\\INVOICES\\";
  settings[6] = "%4 Credit Card Fee:";
  settings[7] = "25";
  settings[8] = "1000";
  settings[13] = "Y";
  EXPECT_EQ(savedConfig(), configText(settings));
  expectTerminalRestored(session);
}

TEST_F(PaysetupEndToEnd, TwoAddedOptionsAreCountedAndSavedInOrder) {
  const std::vector<std::vector<std::string>> options = {
      {"G", "C:\\BBS\\SCREENS\\GOLD.ANS", "50", "30", "15.00"},
      {"S", "C:\\BBS\\SCREENS\\SILVER.ANS", "40", "365", "99.95"},
  };
  TerminalSession session(paysetup());
  startEditing(session);

  // Up twice: the last item, then item 15.
  session.type(repeated(kUp, 2) + "\r");
  addOption(session, 1, options[0]);
  // Column 31 holds the count, so 29 cells are compared here. The highlight must be back on item
  // 15 before the next Enter, which opens the dialogue again.
  ASSERT_TRUE(session.waitUntil([&] {
    return asciiCells(session, 22, 3, 31) == std::string(kCountLine) + "1" &&
           onlyHighlighted(session, 15);
  })) << session.screenText();
  session.type(kEnter);
  addOption(session, 2, options[1]);
  ASSERT_TRUE(session.waitUntil([&] {
    return asciiCells(session, 22, 3, 31) == std::string(kCountLine) + "2" &&
           onlyHighlighted(session, 15);
  })) << session.screenText();

  session.type(std::string(kDown) + "\r");
  ASSERT_EQ(session.waitForExit(), 0) << session.screenText();
  // The records stand between the settings and the terminator in the order they were added: 16 + 2
  // * 5 + 1 = 27 lines.
  EXPECT_EQ(savedConfig(), configText({}, options));
  expectTerminalRestored(session);
}

TEST_F(PaysetupEndToEnd, CtrlCInTheOptionDialogueBreaksOffWithoutSaving) {
  writeOldConfig();
  TerminalSession session(paysetup());
  startEditing(session);
  session.type(repeated(kUp, 2) + "\r");
  ASSERT_TRUE(session.waitForText("Which Keyboard Key Will Choose This Option ? "))
      << session.screenText();

  session.type("abc");
  // The echo has to be there before Ctrl-C goes out, because the row is compared below with the
  // typed text in front of *Break*.
  ASSERT_TRUE(session.waitUntil([&] { return asciiCells(session, 5, 1, 6) == ":> abc"; }))
      << session.screenText();
  // The terminal is in raw mode with ISIG off, so this byte reaches the program as a key and not
  // as SIGINT. That is why the status is 0 and not 128 + SIGINT.
  session.type("\x03");
  ASSERT_EQ(session.waitForExit(), 0) << session.screenText();
  EXPECT_EQ(asciiCells(session, 5, 1, 13), ":> abc*Break*");
  expectOldConfigUntouched();
  expectTerminalRestored(session);
}

// The script takes Down to item 1 and fills its field, goes up past the top to item 16 and on to
// 15, answers the option dialogue, then takes Down to item 16 and saves.
TEST_F(PaysetupEndToEnd, ACompleteScriptOfKeysFromAFileIsSaved) {
  // Each key is typed only when the program waits, so the field's discarding of keys typed
  // ahead leaves the script whole.
  const std::string keys = std::string("OK\r") + std::string(kDown) + "\r" + "Jane Doe\r" +
                           repeated(kUp, 2) + "\r" + "G\rC:\\GOLD.ANS\r50\r30\r15.00\r" + "Y\r" +
                           std::string(kDown) + "\r";
  TerminalSession session(paysetupWithKeys(keys));

  ASSERT_EQ(session.waitForExit(), 0) << session.standardError() << session.screenText();
  EXPECT_EQ(savedConfig(), configText({"Jane Doe"}, {{"G", "C:\\GOLD.ANS", "50", "30", "15.00"}}));
  EXPECT_EQ(session.standardError(), "");
}

TEST_F(PaysetupEndToEnd, AScriptEndingEarlyStopsWithStatusOneAndSavesNothing) {
  writeOldConfig();
  // The keys run out inside item 1's field, after three letters and before the Enter that would
  // finish it.
  TerminalSession session(paysetupWithKeys(std::string("OK\r") + std::string(kDown) + "\rJan"));

  EXPECT_EQ(session.waitForExit(), 1) << session.screenText();
  EXPECT_EQ(session.standardError(),
            "paysetup: input ended before the run was finished; nothing was saved\n");
  expectOldConfigUntouched();
  expectTerminalRestored(session);
}

}  // namespace
