// The Windows programs under Wine on a pseudo-terminal (Wine gives a console program on
// a terminal a real console of 80x25 in code page 437), against the Linux programs on
// the same terminal with the same keys: the same main screen, the same credit.cnf, the
// same credit.txt byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/screen.h"
#include "tests/support/main_screen_labels.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/terminal_session.h"

namespace {

namespace fs = std::filesystem;
using std::chrono_literals::operator""s;
using testing_support::CellView;
using testing_support::kCountLine;
using testing_support::kMarkerColumn;
using testing_support::TerminalSession;
using testing_support::hostkey::kDown;
using testing_support::hostkey::kEnter;
using testing_support::hostkey::kUp;

constexpr std::string_view kFirstQuestion = "Which Keyboard Key Will Choose This Option ?";
constexpr int kAnswerRow = 5;
constexpr int kItem1Row = 4;
constexpr int kLabelColumn = 4;
// Wine takes a while to start a program, the first time above all.
constexpr auto kWineTimeout = 60s;

// Why the programs cannot run here, if they cannot.
std::optional<std::string> whyNotRunnable() {
  if (std::string_view(WINE64_PATH).empty()) {
    return "wine64 is not installed";
  }
  if (std::string_view(MINGW_CXX_PATH).empty()) {
    return "the mingw-w64 compiler is not installed, so there are no Windows programs";
  }
  return std::nullopt;
}

TerminalSession::Options underWine(const char* program, const fs::path& directory) {
  TerminalSession::Options options;
  options.argv = {WINE64_PATH, program};
  options.workingDirectory = directory;
  options.environment = {{"WINEPREFIX", WINE_PREFIX_PATH},
                         {"WINEDEBUG", "-all"},
                         {"WINEDLLOVERRIDES", "mscoree,mshtml="},
                         {"HOME", fs::path(WINE_PREFIX_PATH).parent_path().string()}};
  return options;
}

TerminalSession::Options natively(const char* program, const fs::path& directory) {
  return testing_support::startIn(directory, program);
}

// Wine shows the console's own colours, light grey on black, as the terminal's default
// ones; so they are read here. A blank shows no foreground, which may be anything.
CellView consoleCell(const TerminalSession& session, int row, int column) {
  CellView cell = session.cell(row, column);
  if (cell.foreground == testing_support::kDefaultColour || cell.glyph == U' ') {
    cell.foreground = console::kLightGrey;
  }
  if (cell.background == testing_support::kDefaultColour) {
    cell.background = console::kBlack;
  }
  return cell;
}

// Rows 2-25 of the screen: all but the title bar with its clock.
std::vector<CellView> screenBelowTitle(const TerminalSession& session) {
  std::vector<CellView> cells;
  for (int row = 2; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      cells.push_back(consoleCell(session, row, column));
    }
  }
  return cells;
}

// Until no output has come for a while: the whole frame is on the screen. (The clock
// writes once a second, so a short quiet time comes between its writes.)
void waitForQuiet(TerminalSession& session) {
  constexpr auto kQuiet = std::chrono::milliseconds{300};
  std::size_t before = 0;
  do {
    before = session.bytesReceived();
    session.waitUntil([] { return false; }, kQuiet);
  } while (session.bytesReceived() != before);
}

struct EditorRun {
  std::vector<CellView> mainScreen;
  int exitStatus = TerminalSession::kStillRunning;
};

// OK, the main screen (once it is the expected one, which may take Wine a few writes),
// item 1 set to a name, then Up to item 16: save and end.
EditorRun editItem1AndSave(TerminalSession& session,
                           const std::optional<std::vector<CellView>>& expectedMainScreen) {
  EditorRun run;
  const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kWineTimeout);
  EXPECT_TRUE(testing_support::confirmStart(session, timeout)) << session.screenText();
  EXPECT_TRUE(session.waitForText(kCountLine, timeout)) << session.screenText();
  waitForQuiet(session);
  if (expectedMainScreen) {
    session.waitUntil([&] { return screenBelowTitle(session) == *expectedMainScreen; }, timeout);
  }
  run.mainScreen = screenBelowTitle(session);
  session.type(std::string(kDown) + std::string(kEnter));
  EXPECT_TRUE(session.waitUntil(
      [&] { return session.cell(kItem1Row, kMarkerColumn).glyph == U'>'; }, timeout))
      << session.screenText();
  session.type("John Smith\r");
  // Back in the menu, item 1 highlighted.
  EXPECT_TRUE(session.waitUntil(
      [&] {
        return consoleCell(session, kItem1Row, kLabelColumn).background == console::kLightGrey;
      },
      timeout))
      << session.screenText();
  session.type(std::string(kUp) + std::string(kEnter));
  run.exitStatus = session.waitForExit(timeout);
  return run;
}

class WindowsProgramsUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ARM builds leave these tests to the amd64 suite; a native one has them all.
    if (const auto reason = whyNotRunnable()) {
      if (TESTS_RUN_NATIVELY) {
        FAIL() << *reason << " (tools/install-dependencies windows installs it)";
      }
      GTEST_SKIP() << *reason;
    }
    fs::create_directory(linuxDoor());
    fs::create_directory(windowsDoor());
  }

  [[nodiscard]] fs::path linuxDoor() const { return root_.path() / "linux"; }
  [[nodiscard]] fs::path windowsDoor() const { return root_.path() / "windows"; }

 private:
  testing_support::TemporaryDirectory root_{"windows-e2e"};
};

TEST_F(WindowsProgramsUnderWine, PaysetupShowsTheSameMainScreenAndSavesTheSameFile) {
  EditorRun linux;
  {
    TerminalSession session(natively(PAYSETUP_PATH, linuxDoor()));
    linux = editItem1AndSave(session, std::nullopt);
  }
  EditorRun windows;
  {
    TerminalSession session(underWine(WINDOWS_PAYSETUP_PATH, windowsDoor()));
    windows = editItem1AndSave(session, linux.mainScreen);
  }
  EXPECT_EQ(linux.exitStatus, 0);
  EXPECT_EQ(windows.exitStatus, 0);
  ASSERT_EQ(windows.mainScreen.size(), linux.mainScreen.size());
  for (std::size_t i = 0; i < linux.mainScreen.size(); ++i) {
    ASSERT_EQ(windows.mainScreen[i], linux.mainScreen[i])
        << "row " << i / console::kColumns + 2 << ", column " << i % console::kColumns + 1;
  }
  const auto saved = testing_support::fileContents(windowsDoor() / "credit.cnf");
  ASSERT_TRUE(saved) << "paysetup.exe wrote no credit.cnf";
  EXPECT_EQ(*saved, testing_support::fileContents(linuxDoor() / "credit.cnf"));
  EXPECT_TRUE(saved->starts_with("John Smith\r\n"));
}

struct BreakRun {
  int exitStatus = TerminalSession::kStillRunning;
  std::string answerRow;
};

// OK, item 15 (Up twice from nothing highlighted), and Ctrl+C at the first question.
BreakRun breakOffTheOptionDialogue(TerminalSession& session) {
  const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kWineTimeout);
  EXPECT_TRUE(testing_support::confirmStart(session, timeout)) << session.screenText();
  EXPECT_TRUE(session.waitForText(kCountLine, timeout)) << session.screenText();
  session.type(std::string(kUp) + std::string(kUp) + std::string(kEnter));
  EXPECT_TRUE(session.waitForText(kFirstQuestion, timeout)) << session.screenText();
  session.type("\x03");
  BreakRun run;
  run.exitStatus = session.waitForExit(timeout);
  run.answerRow = session.rowText(kAnswerRow);
  return run;
}

struct ScriptedRun {
  int exitStatus = TerminalSession::kStillRunning;
  std::string standardError;
  std::optional<std::string> saved;
};

// Windows' standard error, a text stream, ends its lines with CR LF.
std::string withCrLf(const std::string& text) {
  std::string converted;
  for (const char c : text) {
    converted += c == '\n' ? "\r\n" : std::string(1, c);
  }
  return converted;
}

// Keys from a file, the screen on the terminal.
ScriptedRun runScript(TerminalSession::Options options, const fs::path& script) {
  options.standardInputFile = script;
  options.captureStandardError = true;
  TerminalSession session(options);
  ScriptedRun run;
  run.exitStatus =
      session.waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(kWineTimeout));
  run.standardError = session.standardError();
  run.saved = testing_support::fileContents(options.workingDirectory / "credit.cnf");
  return run;
}

TEST_F(WindowsProgramsUnderWine, PaysetupTakesKeysFromAFileAsOnLinux) {
  struct Script {
    std::string keys;
    int exitStatus;
  };
  for (const Script& script :
       {Script{"OK\r" + std::string(kDown) + "\rJohn Smith\r" + std::string(kUp) + "\r", 0},
        Script{"OK\r" + std::string(kDown) + "\rJohn", 1}}) {
    SCOPED_TRACE(script.keys);
    const fs::path keys = linuxDoor().parent_path() / "keys";
    std::ofstream(keys, std::ios::binary) << script.keys;
    const ScriptedRun linux = runScript(natively(PAYSETUP_PATH, linuxDoor()), keys);
    const ScriptedRun windows = runScript(underWine(WINDOWS_PAYSETUP_PATH, windowsDoor()), keys);
    EXPECT_EQ(linux.exitStatus, script.exitStatus);
    EXPECT_EQ(windows.exitStatus, script.exitStatus);
    EXPECT_EQ(windows.standardError, withCrLf(linux.standardError));
    EXPECT_EQ(windows.saved, linux.saved);
  }
}

// The same keys under each --charset: é as that charset's bytes is saved as code page
// 437's 0x82 by both programs.
TEST_F(WindowsProgramsUnderWine, PaysetupReadsAKeyScriptInTheCharsetOfTheOption) {
  struct Case {
    const char* charset;
    std::string accent;  // é as the charset sends it
  };
  for (const Case& c : {Case{"utf8", "\xC3\xA9"}, Case{"cp437", "\x82"}, Case{"latin1", "\xE9"},
                        Case{"ascii", "\xE9"}}) {
    SCOPED_TRACE(c.charset);
    const fs::path keys = linuxDoor().parent_path() / "keys";
    std::ofstream(keys, std::ios::binary)
        << "OK\r" + std::string(kDown) + "\rJos" + c.accent + "\r" + std::string(kUp) + "\r";
    const std::string option = std::string("--charset=") + c.charset;
    TerminalSession::Options linuxRun = natively(PAYSETUP_PATH, linuxDoor());
    linuxRun.argv.push_back(option);
    TerminalSession::Options windowsRun = underWine(WINDOWS_PAYSETUP_PATH, windowsDoor());
    windowsRun.argv.push_back(option);
    const ScriptedRun linux = runScript(linuxRun, keys);
    const ScriptedRun windows = runScript(windowsRun, keys);
    EXPECT_EQ(linux.exitStatus, 0);
    EXPECT_EQ(windows.exitStatus, 0);
    ASSERT_TRUE(linux.saved);
    EXPECT_EQ(linux.saved->substr(0, linux.saved->find('\r')), "Jos\x82");
    EXPECT_EQ(windows.saved, linux.saved);
  }
}

// Wine's console on a terminal raises Ctrl+C as a console event even with processed
// input off; paysetup.exe takes it as the key, as a Windows console gives it.
TEST_F(WindowsProgramsUnderWine, PaysetupBreaksOffTheOptionDialogueOnCtrlC) {
  BreakRun linux;
  {
    TerminalSession session(natively(PAYSETUP_PATH, linuxDoor()));
    linux = breakOffTheOptionDialogue(session);
  }
  BreakRun windows;
  {
    TerminalSession session(underWine(WINDOWS_PAYSETUP_PATH, windowsDoor()));
    windows = breakOffTheOptionDialogue(session);
  }
  EXPECT_EQ(linux.exitStatus, 0);
  EXPECT_EQ(windows.exitStatus, 0);
  EXPECT_TRUE(linux.answerRow.find("*Break*") != std::string::npos) << linux.answerRow;
  EXPECT_EQ(windows.answerRow, linux.answerRow);
  EXPECT_FALSE(fs::exists(windowsDoor() / "credit.cnf"));
}

TEST_F(WindowsProgramsUnderWine, PrompterWritesTheSameCreditTxt) {
  {
    TerminalSession session(natively(PROMPTER_PATH, linuxDoor()));
    EXPECT_EQ(session.waitForExit(), 0);
  }
  {
    TerminalSession session(underWine(WINDOWS_PROMPTER_PATH, windowsDoor()));
    EXPECT_EQ(
        session.waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(kWineTimeout)),
        0);
  }
  const auto written = testing_support::fileContents(windowsDoor() / "credit.txt");
  ASSERT_TRUE(written) << "prompter.exe wrote no credit.txt";
  EXPECT_EQ(*written, testing_support::fileContents(linuxDoor() / "credit.txt"));
  EXPECT_EQ(written->size(), 1050U);
}

// Keys from a pipe that stays open with nothing more in it: the menu sleeps in its wait,
// and Ctrl+C ends the program at once (status 130), not when the next byte comes.
TEST_F(WindowsProgramsUnderWine, CtrlCEndsAProgramWaitingOnAPipeAtOnce) {
  const fs::path fifo = linuxDoor().parent_path() / "keys";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Read and write: the program's end of the pipe opens at once, and it never ends.
  const int keys = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(keys, 0);
  TerminalSession::Options options = underWine(WINDOWS_PAYSETUP_PATH, windowsDoor());
  options.standardInputFile = fifo;
  TerminalSession session(options);
  const std::string ok = "OK\r";
  ASSERT_EQ(write(keys, ok.data(), ok.size()), static_cast<ssize_t>(ok.size()));
  const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kWineTimeout);
  EXPECT_TRUE(session.waitForText(kCountLine, timeout)) << session.screenText();

  session.type("\x03");
  EXPECT_EQ(session.waitForExit(timeout), 130) << session.screenText();
  close(keys);
  EXPECT_FALSE(fs::exists(windowsDoor() / "credit.cnf"));
}

// Names on the command line keep their Unicode: the file read is the one named, not
// its ANSI code page rendering (Omega.cnf, which is a file of errors here).
TEST_F(WindowsProgramsUnderWine, PaysetupChecksAFileWhoseNameIsNotAnsi) {
  const fs::path keys = linuxDoor().parent_path() / "keys";
  std::ofstream(keys, std::ios::binary)
      << "OK\r" + std::string(kDown) + "\rJohn Smith\r" + std::string(kUp) + "\r";
  ASSERT_EQ(runScript(natively(PAYSETUP_PATH, linuxDoor()), keys).exitStatus, 0);
  fs::copy_file(linuxDoor() / "credit.cnf", windowsDoor() / fs::path(u8"\u03A9mega.cnf"));
  std::ofstream(windowsDoor() / "Omega.cnf", std::ios::binary) << "not a configuration\n";

  TerminalSession::Options options = underWine(WINDOWS_PAYSETUP_PATH, windowsDoor());
  options.argv.insert(options.argv.end(), {"--check", "\u03A9mega.cnf"});
  // Wine reads a program's arguments in the locale's character set.
  options.environment.emplace_back("LC_ALL", "C.UTF-8");
  options.captureStandardError = true;
  TerminalSession session(options);
  EXPECT_EQ(
      session.waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(kWineTimeout)), 0)
      << session.screenText() << session.standardError();
}

// Its name, reported on the console, shows as it is (not as its UTF-8 bytes read in code
// page 437).
TEST_F(WindowsProgramsUnderWine, PaysetupReportsANonAnsiNameOnTheConsoleAsItIs) {
  std::ofstream(windowsDoor() / fs::path(u8"\u03A9mega.cnf"), std::ios::binary)
      << "not a configuration\n";
  TerminalSession::Options options = underWine(WINDOWS_PAYSETUP_PATH, windowsDoor());
  options.argv.insert(options.argv.end(), {"--check", "\u03A9mega.cnf"});
  options.environment.emplace_back("LC_ALL", "C.UTF-8");
  TerminalSession session(options);
  const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kWineTimeout);
  EXPECT_EQ(session.waitForExit(timeout), 1);
  EXPECT_NE(session.screenText().find("\u03A9mega.cnf:1: error"), std::string::npos)
      << session.screenText();
}

// A failed save ends prompter with status 1 whatever key answers the prompt; Ctrl+C
// is a key there too, not the console's break (which ended prompter.exe with 0).
TEST_F(WindowsProgramsUnderWine, PrompterAnsweredWithCtrlCAfterAFailedSaveEndsWithOne) {
  const fs::path promptFile = windowsDoor() / "credit.txt";
  std::ofstream(promptFile, std::ios::binary) << "old prompts\r\n";
  fs::permissions(promptFile,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  TerminalSession session(underWine(WINDOWS_PROMPTER_PATH, windowsDoor()));
  const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kWineTimeout);
  ASSERT_TRUE(session.waitForText("Hit any key to return to system", timeout))
      << session.screenText();
  session.type("\x03");
  EXPECT_EQ(session.waitForExit(timeout), 1) << session.screenText();
  EXPECT_EQ(testing_support::fileContents(promptFile), "old prompts\r\n");
}

}  // namespace
