// The host device on a real pseudo-terminal, through a small program that shows the
// codes of the keys it gets: raw mode and its exact restoration, signals, stopping,
// resizing, the escape delay, and keys from a file.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/temporary_directory.h"
#include "tests/support/terminal_expectations.h"
#include "tests/support/terminal_session.h"

namespace {

using testing_support::expectTerminalRestored;
using testing_support::TerminalSession;

// Starts the driver program on a pseudo-terminal, acts on it by keys, signals and new window
// sizes, and checks the emulated screen, the terminal settings and the exit status. Terminal tests
// wait for "ready" before they act; the StreamDeviceTest cases put the keys in a file instead and
// simply wait for the exit. The driver numbers the keys it shows, so a lost or extra key changes
// the text of the next one. The key 'q' ends a run.
TerminalSession::Options driver() {
  TerminalSession::Options options;
  options.argv = {HOST_DEVICE_DRIVER_PATH};
  return options;
}

// Echo, line editing and signal keys must be off. IXON off lets Ctrl+S and Ctrl+Q through as keys,
// and ICRNL off keeps Enter a carriage return. VMIN of 1 makes a read wait for at least one byte.
bool isRaw(const termios& settings) {
  return (settings.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0 &&
         (settings.c_iflag & (IXON | ICRNL)) == 0 && settings.c_cc[VMIN] == 1;
}

TEST(HostDeviceTest, RawWhileRunningThenRestoredExactlyWithTheCursorBelowTheDrawing) {
  TerminalSession session(driver());
  ASSERT_TRUE(session.waitForText("ready")) << session.screenText();
  EXPECT_TRUE(isRaw(session.terminalSettings()));
  EXPECT_FALSE(session.cursor().visible);

  session.type("q");
  ASSERT_EQ(session.waitForExit(), 0);
  expectTerminalRestored(session);
  EXPECT_EQ(session.cursor().row, 25);
  EXPECT_EQ(session.cursor().column, 1);
  EXPECT_EQ(session.rowText(1).substr(0, 5), "ready") << "the drawing stays";
}

TEST(HostDeviceTest, EndingSignalsRestoreTheTerminalAndExitWith128PlusTheSignal) {
  // Each signal ends the driver, so each needs a new session. SIGTERM is 15 and must give status
  // 143.
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    TerminalSession session(driver());
    ASSERT_TRUE(session.waitForText("ready"));
    session.sendSignal(signal);
    EXPECT_EQ(session.waitForExit(), 128 + signal);
    expectTerminalRestored(session);
  }
}

TEST(HostDeviceTest, KeysArriveDecodedWithSignalKeysAsPlainKeys) {
  // The space that closes each expected text marks the end of the code: "key 4: 3 " does not match
  // a code such as 30.
  struct Case {
    std::string_view bytes;
    std::string_view shows;
  };
  // A lone ESC arrives once the escape delay has passed, with nothing typed after it.
  const std::array<Case, 5> cases = {{
      {"\x1b", "key 1: 27 "},
      {"\x1b[A", "key 2: 0,72 "},
      {"\x1b\x1b[20~", "key 3: 0,112 "},
      {"\x03", "key 4: 3 "},
      {"\x1a", "key 5: 26 "},
  }};
  TerminalSession session(driver());
  ASSERT_TRUE(session.waitForText("ready"));
  // All cases share one session, so their order fixes the key numbers. The wait after each also
  // keeps the first ESC from joining the next case's bytes. ESC before the F9 sequence is Alt+F9,
  // code 0,112; bytes 3 and 26 would be Ctrl+C and Ctrl+Z signals outside raw mode.
  for (const Case& c : cases) {
    session.type(c.bytes);
    EXPECT_TRUE(session.waitForText(c.shows)) << session.rowText(3);
  }
  session.type("\u20AC");  // no code page 437 code: a bell, no key
  EXPECT_TRUE(session.waitUntil([&] { return session.bellCount() == 1; }));
  // This key being number 6 shows that the refused character took no number.
  session.type("x");
  EXPECT_TRUE(session.waitForText("key 6: 120 ")) << session.rowText(3);
}

TEST(HostDeviceTest, StopRestoresTheTerminalAndContinueRepaintsInRawMode) {
  TerminalSession session(driver());
  ASSERT_TRUE(session.waitForText("ready"));
  session.sendSignal(SIGTSTP);
  ASSERT_TRUE(session.waitUntil([&] { return session.stopped(); }));
  expectTerminalRestored(session);

  // Marks where the output stood at the stop, so that the search below does not find a clearing
  // sent at the start.
  const std::size_t before = session.bytesReceived();
  session.sendSignal(SIGCONT);
  // A full repaint: the terminal is cleared and the backdrop comes again.
  EXPECT_TRUE(session.waitUntil([&] {
    return session.received().find("\x1b[2J", before) != std::string::npos &&
           session.cell(23, 80).glyph == U'\u2591';
  }));
  EXPECT_TRUE(isRaw(session.terminalSettings()));
  EXPECT_FALSE(session.cursor().visible);
  session.type("x");
  EXPECT_TRUE(session.waitForText("key 1: 120 "));
}

TEST(HostDeviceTest, SmallTerminalShowsANoticeUntilItIsBigEnoughAgain) {
  TerminalSession session(driver());
  ASSERT_TRUE(session.waitForText("ready"));
  // Smaller than the 80 columns of the drawing, so the notice has to take its place.
  session.resize(20, 60);
  EXPECT_TRUE(session.waitForText("please enlarge the window")) << session.screenText();
  // The notice cannot fit in one cell, yet the driver must keep running and answer the key.
  session.resize(1, 1);
  session.type("x");  // dropped with a beep: it would act unseen behind the notice
  // The bell shows that the 'x' was handled while the window was still small.
  EXPECT_TRUE(session.waitUntil([&] { return session.bellCount() == 1; }));
  session.resize(30, 100);
  EXPECT_TRUE(session.waitUntil([&] { return session.rowText(1).substr(0, 5) == "ready"; }));
  session.type("y");
  // The 'y' is key 1, so the dropped 'x' was not counted or kept for later.
  EXPECT_TRUE(session.waitForText("key 1: 121 ")) << session.screenText();
  EXPECT_EQ(session.rowText(1).substr(0, 5), "ready");
  EXPECT_EQ(session.cell(23, 80).glyph, U'\u2591') << "the whole screen is painted again";
  EXPECT_TRUE(session.running());
}

// Standard input is a file here, while the drawing still goes to the emulated terminal and can be
// read from its rows.
class StreamDeviceTest : public testing::Test {
 protected:
  TerminalSession::Options keysFrom(std::string_view bytes) {
    const std::filesystem::path file = directory_.path() / "keys";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a session opens it. Binary mode keeps them unchanged.
    std::ofstream(file, std::ios::binary) << bytes;
    TerminalSession::Options options = driver();
    options.standardInputFile = file;
    options.captureStandardError = true;
    return options;
  }

  testing_support::TemporaryDirectory directory_{"host_device_test"};
};

TEST_F(StreamDeviceTest, EveryKeyOfACompleteScriptArrives) {
  // The literal is split because "\x1bc" would read the 'c' as a third hexadecimal digit. The keys
  // are Up, a, b, Esc and c, then q to finish, so 'c' is the fifth; the blanks after its 99 show
  // that the longer "0,72" was wiped.
  TerminalSession session(
      keysFrom("\x1b[Aab\x1b"
               "cq"));
  EXPECT_EQ(session.waitForExit(), 0) << session.standardError();
  // Without a terminal there is no escape delay: ESC c is Esc, then c.
  EXPECT_EQ(session.rowText(3).substr(0, 12), "key 5: 99   ");
  EXPECT_EQ(session.standardError(), "");
  expectTerminalRestored(session);
}

TEST_F(StreamDeviceTest, ScriptEndingEarlyEndsTheRunWithStatusOne) {
  // There is no 'q', so the input runs out first. Both keys are still handled before the run ends:
  // the second shows as 98, the code of 'b'.
  TerminalSession session(keysFrom("ab"));
  EXPECT_EQ(session.waitForExit(), 1);
  EXPECT_EQ(session.rowText(3).substr(0, 10), "key 2: 98 ");
  EXPECT_EQ(session.standardError(),
            "driver: input ended before the run was finished; nothing was saved\n");
  expectTerminalRestored(session);
}

}  // namespace
