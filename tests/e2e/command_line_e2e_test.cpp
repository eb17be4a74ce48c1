// The real programs asked for help or given a bad argument on a terminal: they answer
// and end, leaving the file they would write, and the terminal, exactly as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/argument_names.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/terminal_expectations.h"
#include "tests/support/terminal_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TerminalSession;

// Not what either program would write, so that any write shows.
const std::string kOldContents = "An older file\r\nkept as it was\r\n";

struct Program {
  const char* path;
  const char* writes;
};

const Program kPaysetup{PAYSETUP_PATH, "credit.cnf"};
const Program kPrompter{PROMPTER_PATH, "credit.txt"};

struct Case {
  Program program;
  std::vector<std::string> arguments;
  int status;
  std::string shownText;  // on the screen (help) or in standard error (usage error)
};

void PrintTo(const Case& test, std::ostream* out) {
  *out << fs::path(test.program.path).filename().string();
  for (const std::string& argument : test.arguments) {
    *out << " " << argument;
  }
}

class CommandLineEndToEnd : public ::testing::TestWithParam<Case> {
 protected:
  [[nodiscard]] fs::path writtenFile() const {
    return directory_.path() / GetParam().program.writes;
  }

  testing_support::TemporaryDirectory directory_{"command-line-e2e"};
};

TEST_P(CommandLineEndToEnd, AnswersAndLeavesTheFileAndTerminalAsTheyWere) {
  std::ofstream(writtenFile(), std::ios::binary) << kOldContents;
  TerminalSession::Options options;
  options.argv = {GetParam().program.path};
  options.argv.insert(options.argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  options.workingDirectory = directory_.path();
  options.captureStandardError = true;
  TerminalSession session(options);

  ASSERT_EQ(session.waitForExit(), GetParam().status) << session.screenText();
  if (GetParam().status == 0) {
    EXPECT_NE(session.screenText().find(GetParam().shownText), std::string::npos)
        << session.screenText();
    EXPECT_EQ(session.standardError(), "");
  } else {
    EXPECT_EQ(session.standardError(), GetParam().shownText);
    EXPECT_EQ(session.bytesReceived(), 0U) << session.screenText();
  }
  EXPECT_EQ(testing_support::fileContents(writtenFile()), kOldContents);
  EXPECT_EQ(testing_support::entries(directory_.path()),
            std::set<std::string>{GetParam().program.writes});
  testing_support::expectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLineEndToEnd,
    ::testing::Values(Case{kPaysetup, {"--help"}, 0, "Usage: paysetup [OPTION]..."},
                      Case{kPaysetup, {"-V"}, 0, "paysetup " PAYSETUP_VERSION},
                      Case{kPaysetup,
                           {"--frobnicate"},
                           2,
                           "paysetup: unrecognized option '--frobnicate'\n"
                           "Try 'paysetup --help' for more information.\n"},
                      Case{kPrompter, {"-h"}, 0, "Usage: prompter [OPTION]..."},
                      Case{kPrompter,
                           {"credit.txt"},
                           2,
                           "prompter: unexpected operand 'credit.txt'\n"
                           "Try 'prompter --help' for more information.\n"}),
    [](const auto& info) {
      return fs::path(info.param.program.path).stem().string() + "_" +
             testing_support::argumentsName(info.param.arguments);
    });

// What the program sends the terminal when given the one argument, read as it was
// sent, so that a line wider than the terminal cannot hide in the screen's wrapping.
std::string answerTo(const Program& program, const char* argument) {
  testing_support::TemporaryDirectory directory("answer");
  TerminalSession::Options options;
  options.argv = {program.path, argument};
  options.workingDirectory = directory.path();
  TerminalSession session(options);
  EXPECT_EQ(session.waitForExit(), 0) << session.screenText();
  return session.received();
}

TEST(HelpText, StartsWithTheUsageLineAndFitsSeventyNineColumns) {
  for (const Program& program : {kPaysetup, kPrompter}) {
    const std::string name = fs::path(program.path).filename().string();
    SCOPED_TRACE(name);
    std::istringstream lines(answerTo(program, "--help"));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Usage: " + name + " [OPTION]...\r");
    for (; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 79U + 1U) << "wider than 79 columns: " << line;  // with its CR
    }
  }
}

// As GNU tools answer it: the version line, the copyright line, the licence line.
TEST(VersionText, IsTheVersionThenTheCopyrightThenTheLicence) {
  for (const Program& program : {kPaysetup, kPrompter}) {
    const std::string name = fs::path(program.path).filename().string();
    SCOPED_TRACE(name);
    EXPECT_EQ(answerTo(program, "--version"),
              name + " " PAYSETUP_VERSION
                     "\r\n"
                     "Copyright (c) The paysetup authors\r\n"
                     "License MIT <https://opensource.org/licenses/MIT>: "
                     "no warranty.\r\n");
  }
}

}  // namespace
