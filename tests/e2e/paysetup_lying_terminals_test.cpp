// Terminals that say they are more than they are: one that says xterm-256color but
// ignores REP, one at the level of ANSI.SYS, one that never answers. Every screen of a
// whole session on each (the start, the main screen, the editors, the option dialogue,
// the save) is cell for cell what a full xterm shows for the same keys, the clock aside.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/door_directory.h"
#include "tests/support/main_screen_labels.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/terminal_session.h"

namespace {

using std::chrono::milliseconds;
using testing_support::itemRow;
using testing_support::kMarkerColumn;
using testing_support::TerminalEncoding;
using testing_support::TerminalLevel;
using testing_support::TerminalSession;
using testing_support::hostkey::kDown;

using Environment = std::vector<std::pair<std::string, std::string>>;

struct Terminal {
  Environment environment;
  std::vector<std::string> arguments;
  TerminalEncoding encoding = TerminalEncoding::kUtf8;
  TerminalLevel level = TerminalLevel::kFull;
  bool answersQueries = true;
};

struct LyingCase {
  const char* name;
  Terminal lying;
  // The full xterm it is compared with.
  Terminal reference;
};

const Terminal kFullXterm{{{"TERM", "xterm-256color"}}, {}};
// A full xterm showing what a PC BBS client gets: code page 437 in 8 colours.
const Terminal kFullXtermAsBbsClient{{{"TERM", "xterm-256color"}},
                                     {"--charset=cp437", "--colors=8"},
                                     TerminalEncoding::kOneBytePerCell};

// What a BBS client over telnet has: its TERM and no locale.
Terminal ansiSysClient(const char* term) {
  return Terminal{{{"TERM", term}, {"LANG", ""}},
                  {},
                  TerminalEncoding::kOneBytePerCell,
                  TerminalLevel::kAnsiSys};
}

void PrintTo(const LyingCase& c, std::ostream* out) {
  *out << c.name;
}

class PaysetupLyingTerminals : public ::testing::TestWithParam<LyingCase> {
 protected:
  static TerminalSession::Options options(const Terminal& terminal,
                                          const testing_support::DoorDirectory& door) {
    TerminalSession::Options options =
        testing_support::startIn(door.path(), PAYSETUP_PATH, terminal.arguments);
    options.environment = terminal.environment;
    options.encoding = terminal.encoding;
    options.level = terminal.level;
    options.answersQueries = terminal.answersQueries;
    return options;
  }

  testing_support::DoorDirectory lyingDoor_{"paysetup-lying"};
  testing_support::DoorDirectory referenceDoor_{"paysetup-reference"};
};

bool sameCells(const TerminalSession& a, const TerminalSession& b) {
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      if (!testing_support::isClockCell(row, column) &&
          !(a.cell(row, column) == b.cell(row, column))) {
        return false;
      }
    }
  }
  return true;
}

// One step of the session: the keys, and what the full xterm shows once they are taken.
struct Step {
  std::string name;
  std::string keys;
  std::function<bool(const TerminalSession&)> shown;
};

std::function<bool(const TerminalSession&)> showsText(std::string text) {
  return [text](const TerminalSession& session) {
    return session.screenText().find(text) != std::string::npos;
  };
}

std::function<bool(const TerminalSession&)> fieldOpen(int item) {
  return [item](const TerminalSession& session) {
    return session.cell(itemRow(item), kMarkerColumn).glyph == U'>';
  };
}

// Whatever the keys lead to: the two terminals are compared once both are drawn.
bool anyScreen(const TerminalSession& /*session*/) {
  return true;
}

std::string downs(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) {
    keys += kDown;
  }
  return keys;
}

// Text, a path, a fee's text, a number and a yes/no; one option; the save.
std::vector<Step> wholeSession() {
  std::vector<Step> steps = {
      {"the start screen", "", showsText("Type 'OK' , in all caps, to continue")},
      {"the main screen", "OK\r", showsText("Menu Options Added So Far :")},
  };
  const std::vector<std::pair<int, std::string>> edits = {
      {1, "Jane Doe"}, {5, "C:\\INVOICES"}, {7, "%4 Credit Card Fee"}, {8, "25"}, {12, "Y"}};
  int selection = 0;
  for (const auto& [item, value] : edits) {
    const std::string number = std::to_string(item);
    steps.push_back(
        {"item " + number + "'s editor", downs(item - selection) + "\r", fieldOpen(item)});
    steps.push_back({"item " + number + " typed", value, showsText(value)});
    steps.push_back({"item " + number + " entered", "\r", anyScreen});
    selection = item;
  }
  steps.push_back(
      {"the option dialogue", downs(15 - selection) + "\r", showsText("Menu Option #:  1 ")});
  for (const std::string answer : {"G", "C:\\BBS\\SCREENS\\GOLD.ANS", "50", "30", "15.00"}) {
    steps.push_back({"the option's answer " + answer, answer + "\r", showsText(answer)});
  }
  steps.push_back({"the option added", "Y\r", showsText("Menu Options Added So Far : 1")});
  return steps;
}

TEST_P(PaysetupLyingTerminals, EveryScreenIsWhatAFullXtermShows) {
  const LyingCase& c = GetParam();
  TerminalSession reference(options(c.reference, referenceDoor_));
  TerminalSession lying(options(c.lying, lyingDoor_));
  for (const Step& step : wholeSession()) {
    SCOPED_TRACE(step.name);
    reference.type(step.keys);
    lying.type(step.keys);
    ASSERT_TRUE(reference.waitUntil([&] { return step.shown(reference); }))
        << reference.screenText();
    // Both drawn to the end: the same cells.
    bool same = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{5};
    while (!same && std::chrono::steady_clock::now() < deadline) {
      reference.waitUntil([] { return false; }, milliseconds{20});
      same = lying.waitUntil([&] { return sameCells(reference, lying); }, milliseconds{20});
    }
    ASSERT_TRUE(same) << "a full xterm:\n"
                      << reference.screenText() << "this terminal:\n"
                      << lying.screenText();
  }
  const std::string save = std::string(kDown) + "\r";
  reference.type(save);
  lying.type(save);
  EXPECT_EQ(reference.waitForExit(), 0);
  EXPECT_EQ(lying.waitForExit(), 0);
  EXPECT_TRUE(sameCells(reference, lying)) << "the screen after the save:\n"
                                           << reference.screenText() << lying.screenText();
  const std::optional<std::string> saved =
      testing_support::fileContents(referenceDoor_.configFile());
  ASSERT_TRUE(saved);
  EXPECT_EQ(testing_support::fileContents(lyingDoor_.configFile()), saved);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PaysetupLyingTerminals,
    ::testing::Values(LyingCase{"XtermWithoutRep",
                                {{{"TERM", "xterm-256color"}},
                                 {},
                                 TerminalEncoding::kUtf8,
                                 TerminalLevel::kWithoutRepeat},
                                kFullXterm},
                      LyingCase{"AnsiSysLevelAsAnsi", ansiSysClient("ansi"), kFullXtermAsBbsClient},
                      LyingCase{"AnsiSysLevelAsSyncterm", ansiSysClient("syncterm"),
                                kFullXtermAsBbsClient},
                      LyingCase{"NeverAnswers",
                                {{{"TERM", "xterm-256color"}},
                                 {},
                                 TerminalEncoding::kUtf8,
                                 TerminalLevel::kFull,
                                 false},
                                kFullXterm}),
    [](const ::testing::TestParamInfo<LyingCase>& info) { return std::string(info.param.name); });

}  // namespace
