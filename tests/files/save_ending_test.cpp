// The save rule for endings heard on another thread (the Windows console's Ctrl+C,
// Ctrl+Break and close): run natively and under Wine, through a real save.
#include "console/files/save_ending.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/base/exit_status.h"
#include "console/base/program_exit.h"
#include "console/files/line_file.h"
#include "tests/support/line_file_fixtures.h"
#include "tests/support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::entries;
using testing_support::fileContents;
using testing_support::writeBytes;
using testing_support::writeFile;

constexpr const char* kName = "credit.txt";
constexpr const char* kBackupName = "credit.txt.bak";

// Gives each test a fresh folder that already holds the file and its backup. The two start with
// different texts, so a test can tell whether a text stayed where it was or moved from the file
// into the backup.
class SaveEndingTest : public ::testing::Test {
 protected:
  SaveEndingTest() {
    writeBytes(folder_.path() / kName, "old text\r\n");
    writeBytes(folder_.path() / kBackupName, "older text\r\n");
  }

  // The status the save ends with: ProgramExit's, or 0 once it is done.
  int save(int& endingStatus) {
    // The rule reads endingStatus through a reference each time it is asked, so it answers with
    // whatever the caller's variable holds then. Zero means no ending has been heard, so a test
    // cannot use 0 as the status of an ending.
    console::SaveEnding rule{[&]() -> std::optional<console::ProgramExit> {
      if (endingStatus == 0) {
        return std::nullopt;
      }
      return console::ProgramExit{endingStatus, {}};
    }};
    console::LineFiles files{folder_.path(), rule};
    // All three steps stand inside the try, so an ending thrown by the open, the write or the
    // close comes back as the returned status.
    try {
      files.openForOutput(kName, 1);
      files.writeLine(1, "new text");
      files.closeFile(1);
    } catch (const console::ProgramExit& ending) {
      return ending.status;
    }
    return console::kSuccessStatus;
  }

  [[nodiscard]] std::string text(const char* name) const {
    // A missing file becomes a text that no test writes, so it shows up as a failed comparison.
    return fileContents(folder_.path() / name).value_or("(none)");
  }
  [[nodiscard]] std::set<std::string> names() const { return entries(folder_.path()); }

 private:
  testing_support::TemporaryDirectory folder_{"save_ending"};
};

TEST_F(SaveEndingTest, AnEndingBeforeTheReplaceCancelsWithItsStatusAndTouchesNothing) {
  // Both statuses run against the same folder, so the second round also depends on the first
  // having changed nothing.
  for (int status : {console::kInterruptStatus, console::kHangUpStatus}) {
    SCOPED_TRACE(status);
    EXPECT_EQ(save(status), status);
    EXPECT_EQ(text(kName), "old text\r\n");
    EXPECT_EQ(text(kBackupName), "older text\r\n");
    // The exact set of names also catches a half-written new file left behind by the cancelled
    // save.
    EXPECT_EQ(names(), (std::set<std::string>{kName, kBackupName}));
  }
}

TEST_F(SaveEndingTest, WithoutAnEndingTheSaveCompletesWithItsBackup) {
  int none = 0;
  EXPECT_EQ(save(none), console::kSuccessStatus);
  EXPECT_EQ(text(kName), "new text\r\n");
  // The backup now holds what the save replaced, and the "older text" it held before is gone: one
  // generation is kept.
  EXPECT_EQ(text(kBackupName), "old text\r\n");
  EXPECT_EQ(names(), (std::set<std::string>{kName, kBackupName}));
}

}  // namespace
