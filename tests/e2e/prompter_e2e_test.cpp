// The real prompter program on a terminal: a quiet successful run, and the failure report
// when credit.txt is read-only, which waits for a key only when a user is there to press one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/strace_injection.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/terminal_session.h"

namespace {

namespace fs = std::filesystem;
using std::chrono_literals::operator""ms;
using testing_support::TerminalSession;

// Runs the real program in a fresh directory and checks its exit status, what reached the terminal
// or standard error, and the files left behind. A successful save gives a credit.txt of 1050
// bytes; a failed one exits non-zero and keeps the old bytes. With a terminal as input the failure
// report ends at a key prompt, so those tests type a key before they wait for the exit. The two
// tests of system call faults run prompter under strace and are skipped where it cannot work.
constexpr const char* kReportPattern =
    "Path/File access error in module PROMPTER at address [0-9A-F]{4}:[0-9A-F]{4}";
constexpr const char* kKeyPrompt = "Hit any key to return to system";
const std::string kOldPrompts = "An older prompt file\r\n";

// Screen rows come back filled with spaces to 80 columns: the 31 characters of kKeyPrompt need 49
// more to compare equal.
std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

class PrompterEndToEnd : public ::testing::Test {
 protected:
  [[nodiscard]] TerminalSession::Options prompter() const {
    return testing_support::startIn(directory_.path(), PROMPTER_PATH);
  }

  void makeReadOnlyPromptFile() const {
    std::ofstream(promptFile(), std::ios::binary) << kOldPrompts;
    // The mode is set last, because a file without write permission could not be opened to be
    // filled.
    fs::permissions(promptFile(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }

  // The old file exactly as it was, and nothing else left in the directory.
  void expectOldPromptFileUntouched() const {
    EXPECT_EQ(testing_support::fileContents(promptFile()), kOldPrompts);
    EXPECT_EQ(fs::status(promptFile()).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    expectOnlyPromptFileInDirectory();
  }

  void expectOnlyPromptFileInDirectory() const {
    EXPECT_EQ(testing_support::entries(directory_.path()), std::set<std::string>{"credit.txt"});
  }

  [[nodiscard]] fs::path promptFile() const { return directory_.path() / "credit.txt"; }
  [[nodiscard]] fs::path backupFile() const { return directory_.path() / "credit.txt.bak"; }

  testing_support::TemporaryDirectory directory_{"prompter-e2e"};
};

TEST_F(PrompterEndToEnd, WritesThePromptFileAndShowsNothing) {
  TerminalSession session(prompter());
  ASSERT_EQ(session.waitForExit(), 0) << session.screenText();

  EXPECT_EQ(fs::file_size(promptFile()), 1050U);
  expectOnlyPromptFileInDirectory();
  // Counts raw bytes, so control sequences that leave the screen blank would fail as well.
  EXPECT_EQ(session.bytesReceived(), 0U) << session.screenText();
}

TEST_F(PrompterEndToEnd, ReportsReadOnlyPromptFileAndWaitsForAKey) {
  makeReadOnlyPromptFile();
  TerminalSession session(prompter());
  ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();

  // Line end, report, line end; line end, key prompt.
  EXPECT_EQ(session.rowText(1), padded(""));
  EXPECT_TRUE(std::regex_match(session.rowText(2), std::regex(std::string(kReportPattern) + " *")))
      << session.screenText();
  EXPECT_EQ(session.rowText(3), padded(""));
  EXPECT_EQ(session.rowText(4), padded(kKeyPrompt));
  EXPECT_EQ(session.waitForExit(300ms), TerminalSession::kStillRunning);

  session.type("x");
  EXPECT_EQ(session.waitForExit(), 1);
  EXPECT_EQ(session.rowText(4), padded(kKeyPrompt)) << "the key is not echoed";
  // The prompt stays in row 4 and a line end follows the key, which puts the cursor at the start
  // of row 5.
  EXPECT_EQ(session.cursor().row, 5);
  EXPECT_EQ(session.cursor().column, 1);
  EXPECT_EQ(
      testing_support::termiosDifferences(session.initialSettings(), session.terminalSettings()),
      "");
  expectOldPromptFileUntouched();
}

TEST_F(PrompterEndToEnd, ReportsOnStandardErrorWithoutWaitingWhenInputIsNotATerminal) {
  makeReadOnlyPromptFile();
  TerminalSession::Options options = prompter();
  options.standardInputFile = "/dev/null";
  options.captureStandardError = true;
  TerminalSession session(options);

  EXPECT_EQ(session.waitForExit(), 1);
  // The pattern has to match the whole output, so a key prompt after the report would fail.
  EXPECT_TRUE(std::regex_match(session.standardError(),
                               std::regex(std::string("\n") + kReportPattern + "\n")))
      << session.standardError();
  EXPECT_EQ(session.bytesReceived(), 0U) << session.screenText();
  expectOldPromptFileUntouched();
}

// Another prompter's save holds credit.txt's lock: this one waits for it, then saves.
TEST_F(PrompterEndToEnd, WaitsWhileAnotherPrompterHoldsTheLock) {
  const fs::path lock = directory_.path() / ".credit.txt.lock";
  // A flock lock belongs to the open file, not to the process. O_CLOEXEC keeps prompter from
  // inheriting the descriptor, which would hold the lock even after close(held) and leave it
  // waiting for ever.
  const int held = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  TerminalSession session(prompter());
  EXPECT_EQ(session.waitForExit(300ms), TerminalSession::kStillRunning);
  EXPECT_FALSE(fs::exists(promptFile())) << "nothing is written while the lock is held";

  close(held);
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(fs::file_size(promptFile()), 1050U);
  expectOnlyPromptFileInDirectory();
}

// The scan for what killed saves left fails on the folder's second read.
TEST_F(PrompterEndToEnd, AFolderThatCannotBeReadIsReportedAndTheOldFileKept) {
  const std::string strace = testing_support::workingStrace(PROMPTER_PATH);
  if (strace.empty()) {
    GTEST_SKIP() << "strace is missing or cannot trace here";
  }
  makeReadOnlyPromptFile();
  // Gives back write permission so that the injected error is the one reason to fail.
  fs::permissions(promptFile(), fs::perms::owner_write, fs::perm_options::add);
  TerminalSession::Options options = prompter();
  // The first getdents64 call succeeds and the second returns EIO, so the scan breaks off after it
  // has begun.
  options.argv = testing_support::tracedCommand(strace, "getdents64", "getdents64:error=EIO:when=2",
                                                PROMPTER_PATH);
  // LeakSanitizer does not work under ptrace, which strace uses; in a build with it, its failure
  // would change the exit status.
  options.environment.push_back(testing_support::kNoLeakCheckUnderTrace);
  options.standardInputFile = "/dev/null";
  options.captureStandardError = true;
  TerminalSession session(options);

  EXPECT_EQ(session.waitForExit(), 1);
  EXPECT_TRUE(std::regex_match(
      session.standardError(),
      std::regex("\nDevice I/O error in module PROMPTER at address [0-9A-F]{4}:[0-9A-F]{4}\n")))
      << session.standardError();
  // Compares the bytes alone, as expectOldPromptFileUntouched() would insist on the read-only mode
  // that was lifted above.
  EXPECT_EQ(testing_support::fileContents(promptFile()), kOldPrompts);
  expectOnlyPromptFileInDirectory();
}

TEST_F(PrompterEndToEnd, AStopAtTheKeyPromptHandsBackTheTerminalAndContinuingWaitsRawAgain) {
  makeReadOnlyPromptFile();
  TerminalSession session(prompter());
  ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();
  // Reads the settings afresh at each call. Zero means that neither echo nor line editing is on.
  const auto rawBits = [&] {
    return session.terminalSettings().c_lflag & static_cast<tcflag_t>(ECHO | ICANON);
  };
  // The prompt text can show before the mode has changed, so the signal waits until the terminal
  // is raw.
  ASSERT_TRUE(session.waitUntil([&] { return rawBits() == 0; }));

  // SIGTSTP can be caught, unlike SIGSTOP, which gives the program the chance to restore the
  // terminal before it stops.
  session.sendSignal(SIGTSTP);
  ASSERT_TRUE(session.waitUntil([&] { return session.stopped(); }));
  EXPECT_EQ(
      testing_support::termiosDifferences(session.initialSettings(), session.terminalSettings()),
      "")
      << "the shell gets the terminal as it was";

  session.sendSignal(SIGCONT);
  // Both are needed: a key typed before the terminal is raw again would be echoed and held back
  // until a line end.
  EXPECT_TRUE(session.waitUntil([&] { return session.running() && rawBits() == 0; }));
  session.type("x");
  EXPECT_EQ(session.waitForExit(), 1);
  EXPECT_EQ(session.rowText(4), padded(kKeyPrompt)) << "the key is not echoed";
  EXPECT_EQ(
      testing_support::termiosDifferences(session.initialSettings(), session.terminalSettings()),
      "");
  expectOldPromptFileUntouched();
}

// An ending signal brought by strace at one step of the save: before the new file takes
// the name it cancels everything; from the rename on the save completes, .bak and all,
// and what it could not finish is said.
struct InjectedSignal {
  const char* name;
  const char* injection;  // strace's -e inject= argument
  int status;
  bool saved;
  const char* warning;
};

void PrintTo(const InjectedSignal& injected, std::ostream* out) {
  *out << injected.name;
}

// The first fsync comes before the rename, so SIGTERM there cancels the save with status 128 + 15
// = 143. At the rename the signal comes too late and the exit is 0. In the last row the second
// fsync, that of the folder, both fails and brings the signal: the save stands, the exit is 0 and
// the warning is printed. Three rename calls are listed because the C library decides which one is
// used.
const InjectedSignal kInjectedSignals[] = {
    {"WhileTheFileSyncs", "fsync:signal=SIGTERM:when=1", 128 + SIGTERM, false, ""},
    {"AtTheRename", "rename,renameat,renameat2:signal=SIGTERM:when=1", 0, true, ""},
    {"WhileTheFolderSyncFailsAfterTheRename", "fsync:error=EIO:signal=SIGTERM:when=2", 0, true,
     "prompter: credit.txt is saved, but its folder could not be synced to the disk (Device I/O "
     "error)\n"},
};

class PrompterSignalWhileSaving : public PrompterEndToEnd,
                                  public ::testing::WithParamInterface<InjectedSignal> {};

TEST_P(PrompterSignalWhileSaving, KeepsTheSaveRule) {
  const std::string strace = testing_support::workingStrace(PROMPTER_PATH);
  if (strace.empty()) {
    GTEST_SKIP() << "strace is missing or cannot trace here";
  }
  const InjectedSignal& injected = GetParam();
  const std::string oldBackup = "The prompts before those\r\n";
  std::ofstream(promptFile(), std::ios::binary) << kOldPrompts;
  // An older .bak with other bytes shows whether the save replaced it: kOldPrompts afterwards
  // means yes, oldBackup means no.
  std::ofstream(backupFile(), std::ios::binary) << oldBackup;
  TerminalSession::Options options = prompter();
  options.argv = testing_support::tracedCommand(strace, "fsync,rename,renameat,renameat2",
                                                injected.injection, PROMPTER_PATH);
  options.environment.push_back(testing_support::kNoLeakCheckUnderTrace);
  options.captureStandardError = true;
  TerminalSession session(options);

  EXPECT_EQ(session.waitForExit(), injected.status) << session.screenText();
  EXPECT_EQ(session.standardError(), injected.warning);
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(directory_.path())) {
    entries.push_back(entry.path().filename());
  }
  // The order of a directory listing is unspecified.
  std::sort(entries.begin(), entries.end());
  // Both outcomes leave the same two names, so a temporary or lock file would fail.
  EXPECT_EQ(entries, (std::vector<fs::path>{"credit.txt", "credit.txt.bak"}));
  if (injected.saved) {
    EXPECT_EQ(fs::file_size(promptFile()), 1050U);
    EXPECT_EQ(testing_support::fileContents(backupFile()), kOldPrompts);
  } else {
    EXPECT_EQ(testing_support::fileContents(promptFile()), kOldPrompts);
    EXPECT_EQ(testing_support::fileContents(backupFile()), oldBackup);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, PrompterSignalWhileSaving, ::testing::ValuesIn(kInjectedSignals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
