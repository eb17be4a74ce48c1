// The real paysetup reading credit.cnf: --check's report and exit status, --edit
// refusing a file it cannot edit before it touches the terminal, and --edit saving.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/crlf_lines.h"
#include "tests/support/target_emulator.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/terminal_expectations.h"
#include "tests/support/terminal_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TerminalSession;
using testing_support::hostkey::kEnter;
using testing_support::hostkey::kUp;

const std::string kSound = testing_support::crLfText(
    {"Pat Sysop", "The Board", "C:\\W.ANS", "C:\\M.ANS", "C:\\INV\\", "C:\\DL\\", "Fee:", "25",
     "1000",      "Tax:",      "825",       "10000",     "NY",        "Y",        "n",    "N",
     "A",         "C:\\A.ANS", "50",        "30",        "19.95",     "***"});

class PaysetupReading : public ::testing::Test {
 protected:
  [[nodiscard]] TerminalSession::Options paysetup(std::vector<std::string> arguments) const {
    return testing_support::startIn(directory_.path(), PAYSETUP_PATH, std::move(arguments));
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(directory_.path() / name, std::ios::binary) << bytes;
  }
  [[nodiscard]] std::string config() const {
    return testing_support::fileContents(directory_.path() / "credit.cnf").value_or("");
  }

  testing_support::TemporaryDirectory directory_{"paysetup_reading"};
};

TEST_F(PaysetupReading, CheckExitStatusAndReport) {
  write("credit.cnf", kSound);
  write("warned.cnf", std::string(kSound).replace(kSound.find("\r\nY\r\n") + 2, 1, "x"));
  write("broken.cnf", "Pat\n");
  write("-dash.cnf", "Pat\n");
  ASSERT_EQ(mkfifo((directory_.path() / "fifo").c_str(), 0600), 0);
  fs::create_directory(directory_.path() / "folder");
  // Sparse: 100 MB that take no room, and that a bounded reader never reads.
  std::ofstream(directory_.path() / "huge.cnf", std::ios::binary).close();
  fs::resize_file(directory_.path() / "huge.cnf", 100'000'000);
  struct Run {
    std::vector<std::string> arguments;
    int status;
    std::string firstRow;                          // what the report starts with; "" for none
    std::optional<fs::path> input = std::nullopt;  // standard input instead of the terminal
  };
  for (const Run& run : std::vector<Run>{
           {{"--check"}, 0, ""},
           {{"--check", "warned.cnf"}, 0, "warned.cnf:14: warning: "},
           {{"--check", "broken.cnf"}, 1, "broken.cnf:1: error: "},
           {{"--check", "missing.cnf"}, 1, "missing.cnf: error: No such file or directory"},
           {{"--check", "folder"}, 1, "folder: error: not a regular file"},
           {{"--check", "fifo"}, 1, "fifo: error: not a regular file"},
           {{"--check", "/dev/zero"}, 1, "/dev/zero: error: not a regular file"},
           {{"--check", "huge.cnf"},
            1,
            "huge.cnf: error: 100000000 bytes, larger than the limit of 65536 bytes"},
           {{"--check", "--", "-dash.cnf"}, 1, "-dash.cnf:1: error: "},
           {{"--check", "-"}, 1, "(standard input):1: error: ", directory_.path() / "broken.cnf"},
           {{"--check", "-"},
            1,
            "(standard input): error: larger than the limit of 65536 bytes",
            "/dev/zero"},
           {{"x.cnf"}, 2, "paysetup: unexpected operand 'x.cnf'"},
           {{"--check", "--edit"}, 2, "paysetup: --check and --edit do not go together"},
           {{"--bogus"}, 2, "paysetup: unrecognized option"},
       }) {
    TerminalSession::Options options = paysetup(run.arguments);
    options.standardInputFile = run.input;
    TerminalSession session(options);
    ASSERT_EQ(session.waitForExit(), run.status) << run.arguments.back();
    EXPECT_EQ(session.rowText(1).substr(0, run.firstRow.size()), run.firstRow)
        << session.screenText();
    if (run.firstRow.empty()) {
      EXPECT_EQ(session.bytesReceived(), 0U) << "a sound file prints nothing";
    }
    EXPECT_EQ(session.rowText(3).find_first_not_of(' '), std::string::npos)
        << "one line of report\n"
        << session.screenText();
    testing_support::expectTerminalRestored(session);
  }
  EXPECT_EQ(config(), kSound);
  // The largest of the programs run so far, none of which read more than 64 KiB.
  rusage children{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
  EXPECT_LT(children.ru_maxrss, 64L * 1024) << "KiB";
}

// --check's files are operands, before, between or after the options, any number of them,
// as a compiler takes its sources: each reported under its own name, in the order named,
// and the status 1 if any of them has an error. "--" still ends the options.
TEST_F(PaysetupReading, CheckTakesEveryFileNamedWhereverTheOptionsStand) {
  write("good.cnf", kSound);
  write("warned.cnf", std::string(kSound).replace(kSound.find("\r\nY\r\n") + 2, 1, "x"));
  write("broken.cnf", "Pat\n");
  write("-dash.cnf", "Pat\n");
  const std::string warned = "warned.cnf:14: warning: flag \"x\" is not Y, N, y or n";
  const std::string broken = "broken.cnf:1: error: line ends in LF without CR";
  struct Run {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> rows;  // the report's rows, each as it starts
  };
  for (const Run& run : std::vector<Run>{
           {{"--check", "--charset=ascii", "good.cnf"}, 0, {}},
           {{"good.cnf", "--charset=ascii", "--check"}, 0, {}},
           {{"--check", "good.cnf", "warned.cnf"}, 0, {warned}},
           {{"--check", "warned.cnf", "--charset", "ascii", "broken.cnf", "good.cnf"},
            1,
            {warned, broken, "broken.cnf:2: error: "}},
           {{"--check", "missing.cnf", "good.cnf"},
            1,
            {"missing.cnf: error: No such file or directory"}},
           {{"--check", "--", "-dash.cnf", "--edit"},
            1,
            {"-dash.cnf:1: error: ", "-dash.cnf:2: error: ",
             "--edit: error: No such file or directory"}},
           {{"--check=good.cnf", "broken.cnf"}, 1, {broken, "broken.cnf:2: error: "}},
       }) {
    TerminalSession session(paysetup(run.arguments));
    ASSERT_EQ(session.waitForExit(), run.status) << run.arguments.back();
    for (std::size_t row = 0; row <= run.rows.size(); ++row) {
      const std::string expected = row < run.rows.size() ? run.rows[row] : "";
      EXPECT_EQ(session.rowText(static_cast<int>(row) + 1).substr(0, expected.size()), expected)
          << session.screenText();
    }
    EXPECT_EQ(session.rowText(static_cast<int>(run.rows.size()) + 1).find_first_not_of(' '),
              std::string::npos)
        << session.screenText();
  }
}

// Standard input is checked as it comes: a problem is reported while the pipe is still
// open, before the file's end is read.
TEST_F(PaysetupReading, CheckReportsFromAPipeBeforeItsEnd) {
  const fs::path pipe = directory_.path() / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Read and write: opening it waits for no one, and it ends only when closed here.
  const int writer = open(pipe.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  TerminalSession::Options options = paysetup({"--check", "-"});
  options.standardInputFile = pipe;
  TerminalSession session(options);
  const std::string first = "Pat\n";
  ASSERT_EQ(::write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  EXPECT_TRUE(session.waitForText("(standard input):1: error: line ends in LF without CR"))
      << session.screenText();
  EXPECT_TRUE(session.running());
  const std::string rest = "The Board\r\n";
  ASSERT_EQ(::write(writer, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(writer);
  EXPECT_EQ(session.waitForExit(), 1);
  EXPECT_EQ(session.rowText(2).rfind("(standard input):3: error: file ends after 2 of the 16", 0),
            0U)
      << session.screenText();
}

// A report that cannot be written is a failure, as for --help.
TEST_F(PaysetupReading, CheckWhoseReportIsLostFails) {
  write("broken.cnf", "Pat\n");
  TerminalSession::Options options = paysetup({});
  // The shell starts paysetup (through a cross build's emulator) as its "$@".
  options.argv = {"/bin/sh", "-c", "exec \"$@\" --check broken.cnf >/dev/full", "sh"};
  for (std::string& word : testing_support::targetCommand(PAYSETUP_PATH)) {
    options.argv.push_back(std::move(word));
  }
  options.captureStandardError = true;
  TerminalSession session(options);
  EXPECT_EQ(session.waitForExit(), 1);
  EXPECT_EQ(session.standardError(), "paysetup: cannot write to standard output\n");
}

TEST_F(PaysetupReading, EditRefusesAFifoWithoutWaitingOnIt) {
  ASSERT_EQ(mkfifo((directory_.path() / "credit.cnf").c_str(), 0600), 0);
  TerminalSession session(paysetup({"--edit"}));
  ASSERT_EQ(session.waitForExit(), 1);
  EXPECT_EQ(session.rowText(1), "credit.cnf: error: not a regular file" + std::string(43, ' '));
  EXPECT_EQ(session.bytesReceived(), session.rowText(1).find_last_not_of(' ') + 3)
      << "nothing drawn";
  testing_support::expectTerminalRestored(session);
}

TEST_F(PaysetupReading, EditRefusesAFileWithErrorsBeforeDrawingAnything) {
  const std::string malformed = "Pat\r\nNo terminator\r\n";
  write("credit.cnf", malformed);
  TerminalSession session(paysetup({"--edit"}));
  ASSERT_EQ(session.waitForExit(), 1);
  EXPECT_EQ(session.screenText().substr(0, 80),
            "credit.cnf:3: error: file ends after 2 of the 16 settings" + std::string(23, ' '));
  // Nothing but the report reached the terminal: no colour, no clearing, no cursor moves.
  EXPECT_EQ(session.bytesReceived(), session.rowText(1).find_last_not_of(' ') + 3);
  testing_support::expectTerminalRestored(session);
  EXPECT_EQ(config(), malformed);
  EXPECT_EQ(testing_support::entries(directory_.path()), std::set<std::string>{"credit.cnf"});
}

TEST_F(PaysetupReading, EditWithoutAFileSaysSoAndWritesNothing) {
  TerminalSession session(paysetup({"--edit"}));
  ASSERT_EQ(session.waitForExit(), 1);
  EXPECT_EQ(session.rowText(1).substr(0, 21), "credit.cnf: error: No");
  EXPECT_EQ(testing_support::entries(directory_.path()), std::set<std::string>{});
}

TEST_F(PaysetupReading, EditThenSaveAtOnceWritesTheFileBackByteForByte) {
  write("credit.cnf", kSound);
  TerminalSession session(paysetup({"--edit"}));
  ASSERT_TRUE(session.waitForText("Menu Options Added So Far : 1")) << session.screenText();
  ASSERT_TRUE(session.waitForText("Pat Sysop")) << session.screenText();
  session.type(std::string(kUp) + std::string(kEnter));
  ASSERT_EQ(session.waitForExit(), 0) << session.screenText();
  EXPECT_EQ(config(), kSound);
  testing_support::expectTerminalRestored(session);
}

}  // namespace
