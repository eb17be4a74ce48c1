// The real paysetup when someone else changes credit.cnf while it runs: a second
// paysetup is told who holds the file and asked whether to go on (and refused with keys
// from a file), and a save asks before it replaces a version written since the start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
#include <string>

#include "tests/support/door_directory.h"
#include "tests/support/main_screen_labels.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/terminal_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TerminalSession;
using testing_support::hostkey::kEnter;
using testing_support::hostkey::kEsc;
using testing_support::hostkey::kUp;

// Runs the real program in a terminal session against a seeded credit.cnf and judges it by screen
// text, exit status and the bytes left on disk. The parameterised test applies one row of kChanges
// while paysetup is at its menu, then saves and answers the question if one is due. The two other
// tests start a second paysetup while the first waits. The order matters: seed the file, reach the
// menu, then interfere, because the save compares with what was there at the start.
const std::string kOldConfig = "An older configuration\r\n***\r\n";
const std::string kOtherVersion = "Another version\r\n***\r\n";
constexpr const char* kChangedQuestion = "credit.cnf was changed on disk since";

// The stream is a temporary, so it is flushed and closed before the function returns and the next
// step sees the whole file. Truncating rewrites the file in place, in contrast to a rename.
void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::optional<std::string> contents(const fs::path& file) {
  return testing_support::fileContents(file);
}

bool reachMainMenu(TerminalSession& session) {
  return testing_support::confirmStart(session) && session.waitForText(testing_support::kCountLine);
}

// GoogleTest builds a new fixture per test, so no test sees another's files. Sessions are locals
// of the test body and end before door_ does, so the directory outlives the programs running in
// it.
class TwoEditors : public ::testing::Test {
 protected:
  [[nodiscard]] TerminalSession::Options paysetup() const {
    return testing_support::startIn(door_.path(), PAYSETUP_PATH);
  }
  [[nodiscard]] fs::path config() const { return door_.configFile(); }
  [[nodiscard]] fs::path backup() const { return door_.path() / "credit.cnf.bak"; }

  testing_support::DoorDirectory door_{"paysetup-two-editors"};
};

// What changes credit.cnf while paysetup is at its menu.
struct Change {
  const char* name;
  std::function<void(const fs::path& file)> make;
  std::optional<std::string> afterwards;  // what credit.cnf then holds, where it is known
  // False where the bytes stay the same: the save then goes through without a question.
  bool asks;
};

struct ChangeCase {
  Change change;
  bool yes;
};

void PrintTo(const ChangeCase& test, std::ostream* out) {
  *out << test.change.name << (test.yes ? "Yes" : "No");
}

// A second paysetup goes on beside the first and saves its new, empty record.
void secondPaysetupSaves(const TerminalSession::Options& options) {
  TerminalSession second(options);
  ASSERT_TRUE(second.waitForText("Go on anyway (y/N)? ")) << second.screenText();
  second.type("y" + std::string(kEnter));
  ASSERT_TRUE(reachMainMenu(second)) << second.screenText();
  second.type(std::string(kUp) + std::string(kEnter));
  // Waiting for the exit makes sure the second's save is on disk before the first one tries its
  // own.
  ASSERT_EQ(second.waitForExit(), 0) << second.screenText();
}

const std::string kSecondSaved = "\r\n";  // how the second's empty record starts

// Copies kOldConfig and kOtherVersion during static initialisation, which follows the order of
// declaration within a file, so those strings must stay above this table.
const Change kChanges[] = {
    {"AnotherPaysetupSaved",
     [](const fs::path& file) {
       secondPaysetupSaves(testing_support::startIn(file.parent_path(), PAYSETUP_PATH));
     },
     std::nullopt, true},
    {"HandEditInPlace", [](const fs::path& file) { writeBytes(file, kOtherVersion); },
     kOtherVersion, true},
    {"HandEditByRename",
     [](const fs::path& file) {
       const fs::path edited = file.parent_path() / "credit.cnf~";
       writeBytes(edited, kOtherVersion);
       // Puts a different file under the name, as many editors do. The new one is written beside
       // the old because a rename cannot cross file systems.
       fs::rename(edited, file);
     },
     kOtherVersion, true},
    {"Deleted", [](const fs::path& file) { fs::remove(file); }, std::nullopt, true},
    {"TouchedWithTheSameBytes",
     [](const fs::path& file) {
       writeBytes(file, kOldConfig);
       // Moves the time an hour on, so it differs from the first write however coarse the file
       // system's clock is. With equal bytes no question is due: a newer time alone does not count
       // as a change.
       fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours{1});
     },
     kOldConfig, false},
};

class ChangedOnDisk : public TwoEditors, public ::testing::WithParamInterface<ChangeCase> {};

// Traced for HandEditInPlace: with y, credit.cnf starts with an empty line and the .bak holds
// "Another version"; with n, the question goes away, Esc ends the program and credit.cnf still
// holds "Another version".
TEST_P(ChangedOnDisk, TheSaveAsksBeforeItReplacesTheOtherVersion) {
  const ChangeCase& test = GetParam();
  writeBytes(config(), kOldConfig);
  TerminalSession session(paysetup());
  ASSERT_TRUE(reachMainMenu(session)) << session.screenText();
  test.change.make(config());
  const std::optional<std::string> other = contents(config());
  if (test.change.afterwards) {
    ASSERT_EQ(other, test.change.afterwards);
  }

  session.type(std::string(kUp) + std::string(kEnter));
  if (test.change.asks) {
    ASSERT_TRUE(session.waitForText(kChangedQuestion)) << session.screenText();
    session.type((test.yes ? "y" : "n") + std::string(kEnter));
  }
  if (test.change.asks && !test.yes) {
    ASSERT_TRUE(session.waitUntil([&] {
      return session.screenText().find(kChangedQuestion) == std::string::npos;
    })) << "the help box is emptied again\n"
        << session.screenText();
    EXPECT_EQ(session.waitForExit(std::chrono::milliseconds{300}), TerminalSession::kStillRunning)
        << "back at the menu";
    // Esc leaves without saving, so whatever the file holds now is the result of the n.
    session.type(kEsc);
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(contents(config()), other) << "the other version is untouched";
    return;
  }
  EXPECT_EQ(session.waitForExit(), 0) << session.screenText();
  // The seed and the hand edits start with "An", so these two bytes tell the new record apart. A
  // missing file counts as empty and fails the check.
  EXPECT_EQ(contents(config()).value_or("").substr(0, 2), "\r\n") << "this run's new record";
  if (other) {
    EXPECT_EQ(contents(backup()), other) << "the other version is the .bak";
  }
}

// Four changes ask and get a yes and a no case, the one that does not ask gets a single case: nine
// in all.
INSTANTIATE_TEST_SUITE_P(Changes, ChangedOnDisk, ::testing::ValuesIn([] {
                           std::vector<ChangeCase> cases;
                           for (const Change& change : kChanges) {
                             cases.push_back({change, true});
                             if (change.asks) {
                               cases.push_back({change, false});
                             }
                           }
                           return cases;
                         }()),
                         [](const auto& info) {
                           return std::string(info.param.change.name) +
                                  (info.param.yes ? "Yes" : "No");
                         });

TEST_F(TwoEditors, ASecondPaysetupIsToldWhoHoldsTheFileAndMayStop) {
  writeBytes(config(), kOldConfig);
  TerminalSession first(paysetup());
  ASSERT_TRUE(reachMainMenu(first)) << first.screenText();

  TerminalSession second(paysetup());
  ASSERT_TRUE(second.waitForText("Go on anyway (y/N)? ")) << second.screenText();
  EXPECT_EQ(second.rowText(1).rfind("credit.cnf is being changed by another paysetup ", 0), 0U);
  EXPECT_TRUE(
      std::regex_match(second.rowText(2), std::regex("\\(process " + std::to_string(first.pid()) +
                                                     ", since [0-9]{4}-[0-9]{2}-[0-9]{2} "
                                                     "[0-9]{2}:[0-9]{2}:[0-9]{2}\\) *")))
      << second.screenText();
  second.type("n" + std::string(kEnter));
  EXPECT_EQ(second.waitForExit(), 0);
  EXPECT_EQ(first.waitForExit(std::chrono::milliseconds{100}), TerminalSession::kStillRunning);

  first.type(kEsc);
  EXPECT_EQ(first.waitForExit(), 0);
  EXPECT_EQ(contents(config()), kOldConfig);
  EXPECT_EQ(testing_support::entries(door_.path()), std::set<std::string>{"credit.cnf"})
      << "the lock is gone with the first";
}

TEST_F(TwoEditors, ASecondPaysetupWithKeysFromAFileRefusesWithOneLine) {
  writeBytes(config(), kOldConfig);
  TerminalSession first(paysetup());
  ASSERT_TRUE(reachMainMenu(first)) << first.screenText();
  const fs::path keys = door_.root() / "keys";
  // These keys would confirm the start and then save, so an unchanged credit.cnf shows that the
  // refusal came before they took effect.
  writeBytes(keys, "OK\r" + std::string(kUp) + "\r");

  TerminalSession::Options options = paysetup();
  options.standardInputFile = keys;
  options.captureStandardError = true;
  TerminalSession second(options);
  EXPECT_EQ(second.waitForExit(), 1);
  EXPECT_TRUE(std::regex_match(
      second.standardError(),
      std::regex("paysetup: credit\\.cnf is being changed by another paysetup \\(process " +
                 std::to_string(first.pid()) + ", since [-0-9: ]+\\); nothing was saved\n")))
      << second.standardError();
  EXPECT_EQ(contents(config()), kOldConfig);
  first.type(kEsc);
  EXPECT_EQ(first.waitForExit(), 0);
}

}  // namespace
