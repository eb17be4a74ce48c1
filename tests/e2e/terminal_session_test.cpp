// The terminal harness itself, where the program tests would not notice a fault: colours read
// back as console numbers, and the terminal's settings read after the program has ended.
#include "tests/support/terminal_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using testing_support::CellView;
using testing_support::kDefaultColour;
using testing_support::kOtherColour;
using testing_support::TerminalSession;

TerminalSession::Options shellRunning(const std::string& script) {
  TerminalSession::Options options;
  options.argv = {"/bin/sh", "-c", script};
  if (const char* path = std::getenv("PATH")) {
    options.environment = {{"PATH", path}};
  }
  return options;
}

TEST(TerminalSessionTest, ReadsColoursBackAsConsoleNumbers) {
  TerminalSession session(
      shellRunning("printf '\\033[33;44mA\\033[94;40mB\\033[38;2;170;85;0;48;2;0;0;170mC"
                   "\\033[0mD\\033[97;41m\\342\\225\\220\\033[38;2;1;2;3mE'"));
  ASSERT_EQ(session.waitForExit(), 0) << session.screenText();

  const struct {
    int column;
    CellView expected;
  } cases[] = {
      {1, {U'A', 6, 1}},                            // ANSI yellow and blue
      {2, {U'B', 9, 0}},                            // bright ANSI blue
      {3, {U'C', 6, 1}},                            // VGA brown #AA5500 and blue #0000AA
      {4, {U'D', kDefaultColour, kDefaultColour}},  // after SGR 0
      {5, {U'═', 15, 4}},
      {6, {U'E', kOtherColour, 4}},
  };
  for (const auto& [column, expected] : cases) {
    EXPECT_EQ(session.cell(1, column), expected) << "column " << column;
  }
}

TEST(TerminalSessionTest, StartsCookedAndReportsTheSettingsTheProgramLeft) {
  TerminalSession session(shellRunning("stty -echo -icanon"));
  const termios initial = session.initialSettings();
  EXPECT_EQ(initial.c_lflag & (ECHO | ICANON | ISIG), tcflag_t{ECHO | ICANON | ISIG});
  EXPECT_EQ(initial.c_iflag & ICRNL, tcflag_t{ICRNL});
  EXPECT_EQ(initial.c_oflag & (OPOST | ONLCR), tcflag_t{OPOST | ONLCR});

  ASSERT_EQ(session.waitForExit(), 0) << session.screenText();
  const termios after = session.terminalSettings();
  EXPECT_EQ(after.c_lflag & (ECHO | ICANON), tcflag_t{0});
  const std::string differences = testing_support::termiosDifferences(initial, after);
  EXPECT_EQ(differences.rfind("c_lflag: expected ", 0), 0U) << differences;
  EXPECT_EQ(std::count(differences.begin(), differences.end(), '\n'), 1) << differences;
}

}  // namespace
