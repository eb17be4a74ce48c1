// The real paysetup on a terminal when things go wrong: saving that fails, signals that
// end or stop it, a terminal too small for the screen, and a terminal that hangs up.
// Whatever happens, the old credit.cnf stays exactly as it was, no temporary file is left
// and the terminal gets its settings back.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "console/screen/screen.h"
#include "tests/support/door_directory.h"
#include "tests/support/main_screen_labels.h"
#include "tests/support/program_on_path.h"
#include "tests/support/strace_injection.h"
#include "tests/support/target_emulator.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/terminal_session.h"

namespace {

namespace fs = std::filesystem;
using console::kColumns;
using console::kLightGrey;
using console::kRows;
using std::chrono_literals::operator""ms;
using testing_support::CellView;
using testing_support::kCountLine;
using testing_support::kNoLeakCheckUnderTrace;
using testing_support::TerminalSession;
using testing_support::workingStrace;
using testing_support::hostkey::kDown;
using testing_support::hostkey::kEnter;
using testing_support::hostkey::kEsc;
using testing_support::hostkey::kUp;

constexpr const char* kKeyPrompt = "Press any key to return to system";
const std::string kOldConfig = "An older configuration\r\n***\r\n";

// Everything under a directory as one text per entry: its kind, permission bits and, for a
// file, its bytes; for a symbolic link, where it points. Equal before and after means
// nothing was written, left or lost.
std::map<std::string, std::string> contentsOf(const fs::path& directory) {
  std::map<std::string, std::string> contents;
  if (!fs::exists(directory)) {
    return contents;
  }
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    std::ostringstream description;
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      description << "link to " << fs::read_symlink(entry.path()).string();
    } else {
      description << (fs::is_directory(status) ? "directory" : "file") << " mode " << std::oct
                  << static_cast<unsigned>(status.permissions());
    }
    if (fs::is_regular_file(status)) {
      description << ": " << testing_support::fileContents(entry.path()).value_or("");
    }
    contents[entry.path().lexically_relative(directory).string()] = description.str();
  }
  return contents;
}

// Every cell of the screen but the clock's, which changes by itself.
std::vector<CellView> cellsWithoutClock(const TerminalSession& session) {
  std::vector<CellView> cells;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (!testing_support::isClockCell(row, column)) {
        cells.push_back(session.cell(row, column));
      }
    }
  }
  return cells;
}

// The screen's rows without their trailing blanks, joined by single spaces: a text
// wrapped over several rows reads as one.
std::string joinedRows(const TerminalSession& session, int rows) {
  std::string joined;
  for (int row = 1; row <= rows; ++row) {
    std::string text = session.rowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    joined += (joined.empty() || text.empty() ? "" : " ") + text;
  }
  return joined;
}

// paysetup as a shell or setpriv starts it: its path, after the emulator of a cross build.
void appendPaysetupCommand(std::vector<std::string>& argv) {
  for (std::string& word : testing_support::targetCommand(PAYSETUP_PATH)) {
    argv.push_back(std::move(word));
  }
}

std::string settingsChange(const TerminalSession& session) {
  return testing_support::termiosDifferences(session.initialSettings(), session.terminalSettings());
}

class PaysetupFaults : public ::testing::Test {
 protected:
  [[nodiscard]] std::map<std::string, std::string> everything() const {
    return contentsOf(door_.root());
  }
  // While paysetup runs: everything but its lock, which goes when it ends.
  [[nodiscard]] std::map<std::string, std::string> everythingButTheLock() const {
    std::map<std::string, std::string> contents = everything();
    contents.erase((fs::path("door") / ".credit.cnf.lock").string());
    return contents;
  }

  void writeOldConfig(fs::perms permissions) const {
    std::ofstream(door_.configFile(), std::ios::binary) << kOldConfig;
    fs::permissions(door_.configFile(), permissions);
  }

  // limits: shell ulimit commands that the program runs under, or none.
  [[nodiscard]] TerminalSession::Options paysetup(const std::string& limits = "") const {
    TerminalSession::Options options = testing_support::startIn(door_.path(), PAYSETUP_PATH);
    if (!limits.empty()) {
      options.argv = {"/bin/sh", "-c", limits + "; exec \"$0\" \"$@\""};
      appendPaysetupCommand(options.argv);
    }
    return options;
  }

  testing_support::DoorDirectory door_{"paysetup-faults"};
};

// Confirms the start-up question and waits until the whole main screen has arrived.
bool reachMainMenu(TerminalSession& session) {
  if (!testing_support::confirmStart(session)) {
    return false;
  }
  std::string backdrop;
  for (int column = 1; column <= kColumns; ++column) {
    backdrop += "\u2591";
  }
  return session.waitUntil([&] {
    return session.rowText(22).find(kCountLine) != std::string::npos &&
           session.rowText(23) == backdrop;
  });
}

// Item 1's field with some characters typed into it.
bool enterField(TerminalSession& session) {
  session.type(std::string(kDown) + std::string(kEnter));
  if (!session.waitUntil([&] { return session.cell(4, 37).glyph == U'>'; })) {
    return false;
  }
  session.type("Sys");
  return session.waitForText(">Sys");
}

// The first question of the menu option dialogue, partly answered.
bool enterOptionDialogue(TerminalSession& session) {
  session.type(std::string(kUp) + std::string(kUp) + std::string(kEnter));
  if (!session.waitForText("Which Keyboard Key Will Choose This Option ?")) {
    return false;
  }
  session.type("A");
  return session.waitForText(":> A");
}

// ---------------------------------------------------------------------------------------
// Saving that fails: the report, a key awaited, status 1, and the old file untouched.

enum class OldFile { kNone, kWritable, kReadOnly, kDirectory, kLinkLoop };

struct SaveFailure {
  const char* name;
  const char* limits;  // shell ulimit commands, or ""
  OldFile oldFile;
  bool removeWorkingDirectory;  // after the main menu is up, before saving
  const char* message;
};

void PrintTo(const SaveFailure& failure, std::ostream* out) {
  *out << failure.name;
}

// UndefinedBehaviorSanitizer checks a virtual call's object through a pipe of its own,
// which a program without a free descriptor cannot make: it would report the program's
// next virtual call as made on no object.
#ifdef VPTR_CHECKS_NEED_DESCRIPTORS
constexpr bool kVptrChecksNeedDescriptors = true;
#else
constexpr bool kVptrChecksNeedDescriptors = false;
#endif

constexpr fs::perms kReadWrite =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

constexpr const char* kNoDescriptorsLeft = "NoFileDescriptorsLeft";

const SaveFailure kSaveFailures[] = {
    {"DiskFull", "ulimit -f 0", OldFile::kWritable, false, "Disk full"},
    {"ReadOnlyFile", "", OldFile::kReadOnly, false, "Path/File access error"},
    {"DirectoryOfThatName", "", OldFile::kDirectory, false, "Path/File access error"},
    {"SymbolicLinkLoop", "", OldFile::kLinkLoop, false, "Path/File access error"},
    {"RemovedWorkingDirectory", "", OldFile::kNone, true, "Path not found"},
    // Standard input, output and error and the signal pipe take all five descriptors.
    {kNoDescriptorsLeft, "ulimit -n 5", OldFile::kWritable, false, "Too many files"},
};

class SavingFails : public PaysetupFaults, public ::testing::WithParamInterface<SaveFailure> {
 protected:
  void prepareOldFile(OldFile oldFile) const {
    switch (oldFile) {
      case OldFile::kNone:
        break;
      case OldFile::kWritable:
        writeOldConfig(kReadWrite);
        break;
      case OldFile::kReadOnly:
        writeOldConfig(kReadOnly);
        break;
      case OldFile::kDirectory:
        fs::create_directory(door_.configFile());
        break;
      case OldFile::kLinkLoop:
        fs::create_symlink("credit.lnk", door_.configFile());
        fs::create_symlink(door_.configFile().filename(), door_.path() / "credit.lnk");
        break;
    }
  }
};

TEST_P(SavingFails, ReportsWaitsForAKeyAndLeavesTheOldFileAsItWas) {
  const SaveFailure& failure = GetParam();
  if (kVptrChecksNeedDescriptors && failure.name == std::string_view(kNoDescriptorsLeft)) {
    GTEST_SKIP() << "the sanitizer's checks need free descriptors";
  }
  prepareOldFile(failure.oldFile);
  TerminalSession session(paysetup(failure.limits));
  ASSERT_TRUE(reachMainMenu(session)) << session.screenText();
  if (failure.removeWorkingDirectory) {
    fs::remove_all(door_.path());  // with the lock in it
  }
  const auto before = everythingButTheLock();

  session.type(std::string(kUp) + std::string(kEnter));
  ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();
  int reportRow = 0;
  const std::regex report(std::string("^") + failure.message +
                          " in module PAYSETUP at address [0-9A-F]{4}:[0-9A-F]{4}");
  for (int row = 1; row <= kRows; ++row) {
    if (std::regex_search(session.rowText(row), report)) {
      reportRow = row;
    }
  }
  ASSERT_NE(reportRow, 0) << session.screenText();
  ASSERT_LE(reportRow + 2, kRows) << session.screenText();
  EXPECT_EQ(session.rowText(reportRow + 2).rfind(kKeyPrompt, 0), 0U) << session.screenText();
  EXPECT_EQ(session.waitForExit(300ms), TerminalSession::kStillRunning) << "waits for a key";

  session.type("x");
  EXPECT_EQ(session.waitForExit(), 1);
  EXPECT_EQ(settingsChange(session), "");
  EXPECT_EQ(everything(), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, SavingFails, ::testing::ValuesIn(kSaveFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Ending signals wherever the program waits: 128 + the signal, nothing written.

enum class Place { kMainMenu, kField, kOptionDialogue };
constexpr std::array<const char*, 3> kPlaceNames = {"InMainMenu", "InField", "InOptionDialogue"};

void PrintTo(Place place, std::ostream* out) {
  *out << kPlaceNames.at(static_cast<std::size_t>(place));
}

struct Signal {
  const char* name;
  int number;
};

void PrintTo(const Signal& signal, std::ostream* out) {
  *out << signal.name;
}

const Signal kEndingSignals[] = {{"Term", SIGTERM}, {"HangUp", SIGHUP}, {"Interrupt", SIGINT}};

class EndingSignal : public PaysetupFaults,
                     public ::testing::WithParamInterface<std::tuple<Signal, Place>> {};

// Whether programs of this build can be sent the signal at all: qemu-user keeps the
// last real-time signals for itself and refuses them to the programs it runs. A
// real-time one is tried on this process with the signal blocked, and taken back at
// once; the others are never tried, since qemu-user takes a SIGSEGV sent to it as its
// own fault.
bool signalExistsHere(int number) {
  if (number < SIGRTMIN) {
    return true;
  }
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, number);
  sigset_t before{};
  pthread_sigmask(SIG_BLOCK, &only, &before);
  const bool sent = kill(getpid(), number) == 0;
  if (sent) {
    const timespec none{};
    sigtimedwait(&only, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return sent;
}

TEST_P(EndingSignal, EndsWith128PlusTheSignalWritingNothing) {
  const auto [signal, place] = GetParam();
  if (!signalExistsHere(signal.number)) {
    GTEST_SKIP() << signal.name
                 << " cannot be sent to programs of this build here (an emulator's own)";
  }
  writeOldConfig(kReadWrite);
  const auto before = everything();
  TerminalSession session(paysetup());
  ASSERT_TRUE(reachMainMenu(session)) << session.screenText();
  if (place == Place::kField) {
    ASSERT_TRUE(enterField(session)) << session.screenText();
  } else if (place == Place::kOptionDialogue) {
    ASSERT_TRUE(enterOptionDialogue(session)) << session.screenText();
  }

  session.sendSignal(signal.number);
  EXPECT_EQ(session.waitForExit(), 128 + signal.number) << session.screenText();
  EXPECT_EQ(settingsChange(session), "");
  EXPECT_EQ(everything(), before);
}

// Every other signal whose default action would end the program with the terminal left
// raw, those that dump core included: each ends it as itself once the terminal is
// restored. SIGXFSZ is missing: paysetup ignores it, so that an oversized write fails.
const Signal kOtherEndingSignals[] = {{"Quit", SIGQUIT},
                                      {"BrokenPipe", SIGPIPE},
                                      {"User1", SIGUSR1},
                                      {"User2", SIGUSR2},
                                      {"Alarm", SIGALRM},
                                      {"VirtualAlarm", SIGVTALRM},
                                      {"Profile", SIGPROF},
                                      {"CpuLimit", SIGXCPU},
                                      {"Poll", SIGPOLL},
                                      {"Power", SIGPWR},
                                      {"StackFault", SIGSTKFLT},
                                      {"BadSystemCall", SIGSYS},
                                      {"Trap", SIGTRAP},
                                      {"Abort", SIGABRT},
                                      {"Segmentation", SIGSEGV},
                                      {"Bus", SIGBUS},
                                      {"IllegalInstruction", SIGILL},
                                      {"FloatingPoint", SIGFPE},
                                      {"RealTime", SIGRTMIN},
                                      {"LastRealTime", SIGRTMAX}};

std::string endingSignalName(const ::testing::TestParamInfo<std::tuple<Signal, Place>>& info) {
  return std::string(std::get<0>(info.param).name) +
         kPlaceNames.at(static_cast<std::size_t>(std::get<1>(info.param)));
}

INSTANTIATE_TEST_SUITE_P(Faults, EndingSignal,
                         ::testing::Combine(::testing::ValuesIn(kEndingSignals),
                                            ::testing::Values(Place::kMainMenu, Place::kField,
                                                              Place::kOptionDialogue)),
                         endingSignalName);
INSTANTIATE_TEST_SUITE_P(OtherSignals, EndingSignal,
                         ::testing::Combine(::testing::ValuesIn(kOtherEndingSignals),
                                            ::testing::Values(Place::kMainMenu)),
                         endingSignalName);

// A terminal that stops reading once the screen is drawn (a dead SSH session) gets a
// short chance at the leave sequence, no more. The wait here is the usual generous one:
// a program that waits for the terminal never ends, and a loaded machine must not fail it.
class EndingSignalAfterOutputStopped : public PaysetupFaults,
                                       public ::testing::WithParamInterface<Signal> {};

TEST_P(EndingSignalAfterOutputStopped, EndsWithItsStatusAndTheTerminalRestored) {
  TerminalSession session(paysetup());
  ASSERT_TRUE(reachMainMenu(session)) << session.screenText();
  session.type(std::string(kDown) + std::string(kDown));
  ASSERT_TRUE(session.waitUntil([&] { return testing_support::labelIn(session, 2, kLightGrey); }))
      << session.screenText();
  session.stopOutput();
  session.type(std::string(kUp));  // a frame that cannot go out

  session.sendSignal(GetParam().number);
  EXPECT_EQ(session.waitForExit(), 128 + GetParam().number);
  EXPECT_EQ(settingsChange(session), "");
}

// A signal ignored by whoever started the program stays ignored.
TEST_F(PaysetupFaults, ASignalIgnoredAtTheStartStaysIgnored) {
  TerminalSession session(paysetup("trap '' USR1"));
  ASSERT_TRUE(reachMainMenu(session)) << session.screenText();
  session.sendSignal(SIGUSR1);
  EXPECT_EQ(session.waitForExit(300ms), TerminalSession::kStillRunning);
  session.type(kEsc);
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(settingsChange(session), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, EndingSignalAfterOutputStopped,
                         ::testing::ValuesIn(kEndingSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Stopping, resizing and hanging up.

TEST_F(PaysetupFaults, StopRestoresTheTerminalAndContinuingRepaintsAllInRawMode) {
  writeOldConfig(kReadWrite);
  const auto before = everything();
  TerminalSession session(paysetup());
  ASSERT_TRUE(reachMainMenu(session)) << session.screenText();
  const std::vector<CellView> mainScreen = cellsWithoutClock(session);

  session.sendSignal(SIGTSTP);
  ASSERT_TRUE(session.waitUntil([&] { return session.stopped(); }));
  EXPECT_EQ(settingsChange(session), "") << "the shell gets the terminal as it left it";

  // What another program may leave on the terminal while this one is stopped.
  session.feedScreen("\x1b[0m\x1b[H\x1b[2J$ ls\r\ncredit.cnf\r\n$ fg");
  session.sendSignal(SIGCONT);
  EXPECT_TRUE(session.waitUntil([&] { return cellsWithoutClock(session) == mainScreen; }))
      << session.screenText();
  const termios raw = session.terminalSettings();
  EXPECT_EQ(raw.c_lflag & static_cast<tcflag_t>(ECHO | ICANON | ISIG), 0U);

  session.type(kEsc);
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(settingsChange(session), "");
  EXPECT_EQ(everything(), before);
}

// A job stopped at a shell and told to end there (kill %1: TERM, then CONT) ends in the
// background: restoring the terminal from there must not stop it again.
TEST_F(PaysetupFaults, AStoppedJobKilledFromTheShellEndsWithItsSignalsStatus) {
  const testing_support::TemporaryDirectory scratch("paysetup-job");
  const fs::path pidFile = scratch.path() / "pid";
  TerminalSession::Options options = paysetup();
  options.argv = {"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"};
  options.environment.emplace_back("PS1", "$ ");
  TerminalSession session(options);
  std::string command = "sh -c 'echo $$ >\"$0\"; exec \"$@\"' '" + pidFile.string() + "'";
  for (const std::string& word : testing_support::targetCommand(PAYSETUP_PATH)) {
    command += " '" + word + "'";
  }
  session.type(command + "\r");
  ASSERT_TRUE(reachMainMenu(session)) << session.screenText();
  const std::optional<std::string> pid = testing_support::fileContents(pidFile);
  ASSERT_TRUE(pid);

  ::kill(std::stoi(*pid), SIGTSTP);
  ASSERT_TRUE(session.waitForText("Stopped")) << session.screenText();
  // bash marks the job running only once it hears of the continue; a wait before that
  // would give the stop's status.
  session.type("kill %1; while [ -n \"$(jobs -s)\" ]; do :; done; wait -f %1; echo \"ended $?\"\r");
  EXPECT_TRUE(session.waitForText("ended 143")) << session.screenText();
  EXPECT_EQ(settingsChange(session), "");
  EXPECT_TRUE(session.cursor().visible);
  session.type("exit\r");
  EXPECT_EQ(session.waitForExit(), 0);
}

TEST_F(PaysetupFaults, SmallTerminalShowsANoticeThenTheWholeScreenWhenBigEnoughAgain) {
  TerminalSession session(paysetup());
  ASSERT_TRUE(reachMainMenu(session)) << session.screenText();
  const std::vector<CellView> mainScreen = cellsWithoutClock(session);
  const auto fullScreenAgain = [&] {
    session.resize(kRows, kColumns);
    return session.waitUntil([&] { return cellsWithoutClock(session) == mainScreen; });
  };

  session.resize(20, 60);
  EXPECT_TRUE(session.waitUntil([&] {
    return joinedRows(session, 20) ==
           "This terminal has 60 columns and 20 rows. The screen needs at least 80 columns "
           "and 25 rows: please enlarge the window.";
  })) << session.screenText();
  // Behind the notice Down would move the highlight unseen and Esc end the program.
  const int bells = session.bellCount();
  session.type(kDown);
  session.type(kEsc);
  EXPECT_TRUE(session.waitUntil([&] { return session.bellCount() == bells + 2; }))
      << "a beep for each dropped key";
  EXPECT_TRUE(fullScreenAgain()) << "nothing highlighted\n" << session.screenText();
  EXPECT_TRUE(session.running());

  session.resize(1, 1);
  EXPECT_TRUE(session.waitUntil([&] { return session.cell(1, 1).glyph == U'T'; }))
      << "the notice's first letter";
  EXPECT_TRUE(fullScreenAgain()) << session.screenText();

  session.type(kDown);
  EXPECT_TRUE(session.waitUntil([&] { return session.cell(4, 4).background == kLightGrey; }))
      << "item 1 highlighted\n"
      << session.screenText();
  session.type(kEsc);
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(settingsChange(session), "");
}

TEST_F(PaysetupFaults, HangUpEndsTheProgramAsSighupWouldWritingNothing) {
  writeOldConfig(kReadWrite);
  const auto before = everything();
  TerminalSession session(paysetup());
  ASSERT_TRUE(reachMainMenu(session)) << session.screenText();
  ASSERT_TRUE(enterField(session)) << session.screenText();

  session.hangUp();
  EXPECT_EQ(session.waitForExit(), 128 + SIGHUP) << "ended, not spinning on the closed terminal";
  EXPECT_EQ(everything(), before);
}

// ---------------------------------------------------------------------------------------
// Hostile surroundings: a slow link, signals inside the save, a terminal that stops
// reading, a reader that goes away, a closed input, a folder that takes no new file.

const std::string kOldBackup = "An older backup\r\n";

std::string backupName() {
  return "credit.cnf.bak";
}

TEST_F(PaysetupFaults, AnArrowWhoseBytesArriveApartOnASlowLinkIsStillOneKey) {
  TerminalSession session(paysetup());
  ASSERT_TRUE(reachMainMenu(session)) << session.screenText();

  session.type("\x1b");
  std::this_thread::sleep_for(60ms);
  session.type("[B");
  EXPECT_TRUE(session.waitUntil([&] { return session.cell(4, 4).background == kLightGrey; }))
      << "item 1 highlighted\n"
      << session.screenText();
  EXPECT_EQ(session.waitForExit(300ms), TerminalSession::kStillRunning);
}

struct InjectedSave {
  const char* name;
  const char* injection;  // strace's -e inject= argument
  int status;
  bool saved;  // false: the old file and the old .bak are exactly as they were
  const char* warning;
};

void PrintTo(const InjectedSave& save, std::ostream* out) {
  *out << save.name;
}

// The save's fsync calls: the new file's first, then its folder's.
const InjectedSave kInjectedSaves[] = {
    {"EndingSignalWhileTheFileSyncs", "fsync:signal=SIGTERM:when=1", 128 + SIGTERM, false, ""},
    {"EndingSignalAtTheRename", "rename,renameat,renameat2:signal=SIGTERM:when=1", 0, true, ""},
    {"FolderSyncFails", "fsync:error=EIO:when=2", 0, true,
     "paysetup: credit.cnf is saved, but its folder could not be synced to the disk "
     "(Device I/O error)\n"},
    {"RenameFails", "rename,renameat,renameat2:error=EIO:when=1", 1, false, ""},
    // The scan for what killed saves left: the folder's second read.
    {"FolderScanFails", "getdents64:error=EIO:when=2", 1, false, ""},
    // Whatever ends the program once the file has its new text, the save stands and its
    // warnings are said.
    {"EndingSignalAfterTheRenameWhileTheFolderSyncFails", "fsync:error=EIO:signal=SIGTERM:when=2",
     0, true,
     "paysetup: credit.cnf is saved, but its folder could not be synced to the disk "
     "(Device I/O error)\n"},
    {"ScreenReaderGoneAfterTheRename", "rename,renameat,renameat2:signal=SIGPIPE:when=1", 0, true,
     ""},
};

class InjectedSaving : public PaysetupFaults, public ::testing::WithParamInterface<InjectedSave> {};

TEST_P(InjectedSaving, TheOutcomeAndTheStatusAgree) {
  const std::string strace = workingStrace(PAYSETUP_PATH);
  if (strace.empty()) {
    GTEST_SKIP() << "strace is missing or cannot trace here";
  }
  const InjectedSave& save = GetParam();
  writeOldConfig(kReadWrite);
  std::ofstream(door_.path() / backupName(), std::ios::binary) << kOldBackup;
  const auto before = everything();
  TerminalSession::Options options = paysetup();
  options.argv = testing_support::tracedCommand(
      strace, "fsync,rename,renameat,renameat2,getdents64", save.injection, PAYSETUP_PATH);
  options.environment.push_back(kNoLeakCheckUnderTrace);
  options.captureStandardError = true;
  TerminalSession session(options);
  ASSERT_TRUE(reachMainMenu(session)) << session.screenText();

  session.type(std::string(kUp) + std::string(kEnter));
  if (save.status == 1) {
    ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();
    EXPECT_TRUE(session.waitForText(" in module PAYSETUP at address ")) << session.screenText();
    session.type("x");
  }
  EXPECT_EQ(session.waitForExit(), save.status) << session.screenText();
  EXPECT_EQ(settingsChange(session), "");
  if (save.saved) {
    EXPECT_EQ(testing_support::fileContents(door_.configFile()).value_or("").substr(0, 2), "\r\n")
        << "the new, empty record";
    EXPECT_EQ(testing_support::fileContents(door_.path() / backupName()), kOldConfig);
    EXPECT_EQ(session.standardError(), save.warning);
  } else {
    EXPECT_EQ(everything(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, InjectedSaving, ::testing::ValuesIn(kInjectedSaves),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys from a file and the screen into one: once credit.cnf is renamed into place, a
// screen that refuses every byte (EPIPE, a reader gone) ends the program with 0. strace
// counts the writes before the rename in one run and fails those after it in a second.
TEST_F(PaysetupFaults, AScreenGoneAfterTheRenameLeavesTheSaveAndStatusZero) {
  const std::string strace = workingStrace(PAYSETUP_PATH);
  if (strace.empty()) {
    GTEST_SKIP() << "strace is missing or cannot trace here";
  }
  writeOldConfig(kReadWrite);
  const testing_support::TemporaryDirectory scratch("paysetup-screen-gone");
  const fs::path keys = scratch.path() / "keys";
  const fs::path log = scratch.path() / "log";
  std::ofstream(keys, std::ios::binary) << "OK\r" << kUp << kEnter;
  const auto runTraced = [&](const std::vector<std::string>& tracing) {
    TerminalSession::Options options = paysetup();
    options.argv = {"/bin/sh", "-c", "exec \"$@\" >\"$0\"", (scratch.path() / "screen").string(),
                    strace,    "-qq"};
    options.argv.insert(options.argv.end(), tracing.begin(), tracing.end());
    options.argv.emplace_back(PAYSETUP_PATH);
    options.environment.push_back(kNoLeakCheckUnderTrace);
    options.standardInputFile = keys;
    TerminalSession session(options);
    return session.waitForExit();
  };

  ASSERT_EQ(runTraced({"-o", log.string(), "-e", "trace=write,rename,renameat,renameat2"}), 0);
  std::istringstream calls(testing_support::fileContents(log).value_or(""));
  int writesBefore = 0;
  int writesAfter = 0;
  bool renamed = false;
  for (std::string call; std::getline(calls, call);) {
    renamed = renamed || call.rfind("rename", 0) == 0;
    if (call.rfind("write(", 0) == 0) {
      ++(renamed ? writesAfter : writesBefore);
    }
  }
  ASSERT_TRUE(renamed);
  ASSERT_GT(writesAfter, 0) << "the screen is written after the rename";
  writeOldConfig(kReadWrite);

  EXPECT_EQ(runTraced({"-o", "/dev/null", "-e", "trace=write", "-e",
                       "inject=write:error=EPIPE:when=" + std::to_string(writesBefore + 1) + "+"}),
            0);
  EXPECT_EQ(testing_support::fileContents(door_.configFile()).value_or("").substr(0, 2), "\r\n")
      << "the new, empty record";
  EXPECT_EQ(testing_support::fileContents(door_.path() / backupName()), kOldConfig);
}

TEST_F(PaysetupFaults, ASaveKilledOnTheWayLeavesANewFileThatTheNextSaveRemoves) {
  const std::string strace = workingStrace(PAYSETUP_PATH);
  if (strace.empty()) {
    GTEST_SKIP() << "strace is missing or cannot trace here";
  }
  writeOldConfig(kReadWrite);
  TerminalSession::Options killed = paysetup();
  killed.argv =
      testing_support::tracedCommand(strace, "fsync", "fsync:signal=SIGKILL:when=1", PAYSETUP_PATH);
  {
    TerminalSession session(killed);
    ASSERT_TRUE(reachMainMenu(session)) << session.screenText();
    session.type(std::string(kUp) + std::string(kEnter));
    ASSERT_EQ(session.waitForExit(), 128 + SIGKILL);
  }
  ASSERT_EQ(everything().size(), 4U)
      << "the old file, its folder, the abandoned new file and the lock, which the next run takes "
         "over";

  TerminalSession session(paysetup());
  ASSERT_TRUE(reachMainMenu(session)) << session.screenText();
  session.type(std::string(kUp) + std::string(kEnter));
  ASSERT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(std::set<std::string>({"door", "door/credit.cnf", "door/credit.cnf.bak"}), [&] {
    std::set<std::string> names;
    for (const auto& [name, description] : everything()) {
      names.insert(name);
    }
    return names;
  }());
}

TEST_F(PaysetupFaults, AnEndingSignalEndsAtOnceWhileTheTerminalTakesNoOutput) {
  TerminalSession::Options options = paysetup();
  options.argv = {STOP_OUTPUT_PATH, PAYSETUP_PATH};
  TerminalSession session(options);
  // The first screen waits for the terminal from the start; give the program time to
  // get there, though ending earlier would end the same way.
  EXPECT_EQ(session.waitForExit(300ms), TerminalSession::kStillRunning);

  session.sendSignal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
  EXPECT_EQ(settingsChange(session), "");
}

TEST_F(PaysetupFaults, AScreenReaderThatGoesAwayEndsTheProgramAsSigpipeRestoringTheTerminal) {
  TerminalSession::Options options = paysetup();
  options.argv = {"/bin/bash", "-c", "set -o pipefail; \"$0\" \"$@\" | head -c 100 >/dev/null"};
  appendPaysetupCommand(options.argv);
  TerminalSession session(options);
  // Each key echoed is a write; once head has gone, one of them finds no reader.
  int status = TerminalSession::kStillRunning;
  for (int key = 0; key < 50 && status == TerminalSession::kStillRunning; ++key) {
    session.type("O");
    status = session.waitForExit(100ms);
  }
  EXPECT_EQ(status, 128 + SIGPIPE);
  EXPECT_EQ(settingsChange(session), "");
}

TEST_F(PaysetupFaults, AClosedInputEndsLikeAnEndedOne) {
  TerminalSession::Options options = paysetup();
  options.argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" <&-"};
  appendPaysetupCommand(options.argv);
  options.captureStandardError = true;
  TerminalSession session(options);
  EXPECT_EQ(session.waitForExit(), 1);
  EXPECT_EQ(session.standardError(),
            "paysetup: input ended before the run was finished; nothing was saved\n");
}

// A screen on a full disk is a failure that is said, as for --check, with the keys from
// the terminal (put back as it was) or from a file.
TEST_F(PaysetupFaults, AScreenThatCannotBeWrittenIsAFailureSaidInOneLine) {
  const std::map<std::string, std::string> before = everything();
  for (const std::string redirection : {">/dev/full", ">/dev/full </dev/null"}) {
    SCOPED_TRACE(redirection);
    TerminalSession::Options options = paysetup();
    options.argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirection};
    appendPaysetupCommand(options.argv);
    options.captureStandardError = true;
    TerminalSession session(options);
    EXPECT_EQ(session.waitForExit(), 1);
    EXPECT_EQ(session.standardError(), "paysetup: cannot write to standard output\n");
    EXPECT_EQ(settingsChange(session), "");
  }
  EXPECT_EQ(everything(), before);
}

// A shared folder, where the file may be written but nothing created beside it: the old
// text is copied to the operator's state folder before the file is rewritten in place,
// and a failure says what the file holds and where the old text is.
struct InPlaceSave {
  const char* name;
  const char* injection;  // strace's -e inject= argument; none: nothing goes wrong
  int status;
  enum class Holds { kNewText, kOldText, kAnything } holds;
  bool copied;                // the old text is in the state folder
  const char* standardError;  // %s: that copy
};

void PrintTo(const InPlaceSave& save, std::ostream* out) {
  *out << save.name;
}

const InPlaceSave kInPlaceSaves[] = {
    {"Saved", nullptr, 0, InPlaceSave::Holds::kNewText, true,
     "paysetup: credit.cnf is saved, but in place: its folder takes no new file, so its old "
     "text is kept as %s, not as credit.cnf.bak\n"},
    // Killed between writing the new text and cutting off the old one's tail.
    {"KilledBeforeTheTruncate", "ftruncate:signal=SIGKILL:when=1", 128 + SIGKILL,
     InPlaceSave::Holds::kAnything, true, ""},
    // Nothing is written before the old text has been read.
    {"ReadingTheOldTextFails", "pread64:error=EIO:when=1", 1, InPlaceSave::Holds::kOldText, false,
     ""},
    {"TruncateFailsOnce", "ftruncate:error=EIO:when=1", 1, InPlaceSave::Holds::kOldText, true,
     "paysetup: credit.cnf holds its old text again; a copy of it is kept as %s\n"},
    {"TruncateFailsEveryTime", "ftruncate:error=EIO", 1, InPlaceSave::Holds::kAnything, true,
     "paysetup: credit.cnf may hold part of its new text; its old text is kept as %s\n"},
};

class InPlaceSaving : public PaysetupFaults, public ::testing::WithParamInterface<InPlaceSave> {};

TEST_P(InPlaceSaving, KeepsTheOldTextAndTellsWhereItIs) {
  const InPlaceSave& save = GetParam();
  std::vector<std::string> command;
  if (geteuid() == 0) {
    // Root may create files anywhere: the operator of a shared folder is not root.
    const std::string setpriv = testing_support::programOnPath("setpriv").value_or("");
    if (setpriv.empty()) {
      GTEST_SKIP() << "setpriv is missing, and root may write any folder";
    }
    command = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  if (save.injection != nullptr) {
    const std::string strace = workingStrace(PAYSETUP_PATH);
    if (strace.empty()) {
      GTEST_SKIP() << "strace is missing or cannot trace here";
    }
    std::vector<std::string> traced =
        testing_support::tracedCommand(strace, "pread64,ftruncate", save.injection, PAYSETUP_PATH);
    // Only the calls on credit.cnf: the loader and the sanitizers read with pread too.
    traced.insert(traced.begin() + 1, {"-P", door_.configFile().string()});
    command.insert(command.end(), traced.begin(), traced.end());
  } else {
    appendPaysetupCommand(command);
  }
  const testing_support::TemporaryDirectory state{"paysetup-state"};
  fs::permissions(state.path(), fs::perms(0777));
  const fs::path copy = state.path() / "paysetup" / "credit.cnf.bak";
  fs::permissions(door_.path().parent_path(), fs::perms(0755));
  writeOldConfig(fs::perms(0666));
  fs::permissions(door_.path(), fs::perms(0555));
  TerminalSession::Options options = paysetup();
  options.argv = command;
  options.environment.emplace_back("XDG_STATE_HOME", state.path().string());
  options.environment.push_back(kNoLeakCheckUnderTrace);
  options.captureStandardError = true;
  TerminalSession session(options);
  ASSERT_TRUE(reachMainMenu(session)) << session.screenText();
  session.type(std::string(kUp) + std::string(kEnter));
  if (save.status == 1) {
    ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();
    session.type("x");
  }
  const int status = session.waitForExit();
  fs::permissions(door_.path(), fs::perms(0755));

  EXPECT_EQ(status, save.status) << session.screenText();
  std::string expectedError = save.standardError;
  if (const std::size_t at = expectedError.find("%s"); at != std::string::npos) {
    expectedError.replace(at, 2, copy.string());
  }
  EXPECT_EQ(session.standardError(), expectedError);
  const std::string holds = testing_support::fileContents(door_.configFile()).value_or("");
  switch (save.holds) {
    case InPlaceSave::Holds::kNewText:
      EXPECT_EQ(holds.substr(0, 2), "\r\n") << "the new, empty record";
      break;
    case InPlaceSave::Holds::kOldText:
      EXPECT_EQ(holds, kOldConfig);
      break;
    case InPlaceSave::Holds::kAnything:
      break;
  }
  EXPECT_EQ(testing_support::fileContents(copy),
            save.copied ? std::optional{kOldConfig} : std::nullopt);
  EXPECT_EQ(everything().size(), 2U) << "the folder and the file, nothing beside it";
}

INSTANTIATE_TEST_SUITE_P(Faults, InPlaceSaving, ::testing::ValuesIn(kInPlaceSaves),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
