// The failure report's exact lines, through the console and on standard error, and
// the key it waits for only at a terminal.
#include "console/program/failure_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "console/base/program_exit.h"
#include "tests/support/read_to_end.h"
#include "tests/support/scripted_device.h"

namespace {

using console::FileFailure;

// Trailing blanks are cut so that rows can be compared with plain literals. On an all-blank row
// find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is erased and the result
// is "".
std::string rowText(const console::Console& con, int row) {
  std::string text = con.screen().text(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(FailureReportLine, NamesMessageModuleInCapitalsAndLocation) {
  const FileFailure failure{console::FileError::kDiskFull, console::CallSite::current()};
  const std::string line = console::failureReportLine(failure, "paysetup");
  // The location comes from the call site, so only its shape is fixed: two groups of four capital
  // hex digits. regex_match must consume the whole line, so a trailing newline would fail too.
  EXPECT_TRUE(std::regex_match(
      line, std::regex{"Disk full in module PAYSETUP at address [0-9A-F]{4}:[0-9A-F]{4}"}))
      << line;
}

// The parameter is true for a device at a terminal and false for a redirected one.
class ConsoleFailureReport : public ::testing::TestWithParam<bool> {};

TEST_P(ConsoleFailureReport, PrintsAtTheCursorAndEndsWithStatus1) {
  const bool interactive = GetParam();
  testing_support::ScriptedDevice device;
  device.setInteractive(interactive);
  // One key is queued in both cases, so scriptDone() later tells whether the report took it.
  device.arrive({testing_support::keyOf('x')});
  console::Console con{device};
  con.setMouseReporting(console::MouseReporting::kOn);
  con.locate(5, 10);
  // Without a line end the cursor stays in row 5 after "Saving", so the report has to start a row
  // of its own, row 6.
  con.printText("Saving", console::LineEnd::kNo);
  const FileFailure failure{console::FileError::kPathNotFound, console::CallSite::current()};

  // No exit leaves -1 in place, so the status check also fails if reportFailure merely returns.
  int status = -1;
  try {
    console::reportFailure(con, failure, "paysetup", "Press any key to return to system");
  } catch (const console::ProgramExit& exit) {
    status = exit.status;
  }

  EXPECT_EQ(status, 1);
  EXPECT_EQ(rowText(con, 5), "         Saving");
  EXPECT_EQ(rowText(con, 6), "Path not found in module PAYSETUP at address " + failure.location());
  EXPECT_EQ(rowText(con, 7), "");
  EXPECT_EQ(rowText(con, 8), interactive ? "Press any key to return to system" : "");
  // At a terminal the prompt fills row 8 and the cursor ends on row 9; redirected, it stays on row
  // 7, just below the report line.
  EXPECT_EQ(con.screen().cursor(), (console::Position{interactive ? 9 : 7, 1}));
  EXPECT_EQ(device.scriptDone(), interactive) << "the key is awaited only at a terminal";
  EXPECT_EQ(device.mouseReporting(), console::MouseReporting::kOff)
      << "the terminal's own selection works on the report";
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleFailureReport, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Terminal" : "Redirected"; });

TEST(StandardErrorFailureReport, WithoutATerminalWritesTheLinesAndDoesNotWait) {
  // Made before the fork, so the parent can build the expected text from the same location the
  // child reports.
  const FileFailure failure{console::FileError::kAccessError, console::CallSite::current()};
  int pipeEnds[2] = {-1, -1};
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Standard input from /dev/null is not a terminal, so the child has no key to wait for.
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[0]);
    console::reportFailure(failure, "prompter", "Hit any key to return to system");
    // Reached only if reportFailure returns; _exit keeps the child from running on into the rest
    // of the test program.
    _exit(0);
  }
  // The parent's copy of the write end has to go first: while it is open, reading the pipe never
  // meets its end.
  close(pipeEnds[1]);
  const std::string written = testing_support::readToEnd(pipeEnds[0]);
  close(pipeEnds[0]);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);

  EXPECT_EQ(written,
            "\nPath/File access error in module PROMPTER at address " + failure.location() + "\n");
}

}  // namespace
