// The Windows replace's decisions through a fake of its file calls: each documented
// failure of ReplaceFileW (and what it leaves behind), the retries of a held file, the
// read-only old .bak and the volume without ReplaceFileW. Whatever happens, the old or
// the new file has the target's name, and the new file is removed only then.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <numeric>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "console/files/file_error.h"
#include "console/windows/file_error_from_code.h"
#include "console/windows/replace_steps.h"

namespace {

namespace fs = std::filesystem;
namespace error_code = console::windows::error_code;
using console::windows::kRetryDelays;
using console::windows::ReplacePaths;
using console::windows::ReplaceResult;
using InPlace = ReplaceResult::InPlace;
using std::chrono::milliseconds;

// Zero is both a call's success and what next() gives for an empty queue, so a test queues only
// the failures it wants.
constexpr std::uint32_t kOk = 0;

// What a failed ReplaceFileW has done before it reports.
enum class Left {
  // The target, the temporary and any .bak are untouched, so the same replace can be tried again.
  kNamesAsTheyWere,
  kOldFileAtBackup,  // the old file renamed to the .bak, the new one under its own name
};

// Files by name, their text, and the failures each call is to report in turn (none
// left: it succeeds).
class FakeFiles final : public console::windows::ReplaceCalls {
 public:
  // Tests compare this whole map, so a temporary or copy left behind fails them as surely as a
  // wrong text.
  std::map<fs::path, std::string> files;
  // The mark belongs to the name, not the text: a move or removal leaves it, and only
  // clearReadOnly drops it.
  std::set<fs::path> readOnly;
  std::deque<std::uint32_t> replaceFailures;
  // Applies to each queued replace failure. With kOldFileAtBackup a second failure would find no
  // target to take, so those cases queue just one.
  Left left = Left::kNamesAsTheyWere;
  // One queue for all moves, whichever files they name: the codes are used up in call order,
  // across the retries of one move and then the next.
  std::deque<std::uint32_t> moveFailures;
  std::deque<std::uint32_t> openFailures;
  std::deque<std::uint32_t> copyFailures;
  // Waits are recorded instead of slept, so the tests run at once and can check the exact delays.
  std::vector<milliseconds> pauses;
  int replaces = 0;

  std::uint32_t replaceFile(const fs::path& target, const fs::path& replacement,
                            const fs::path& backup) override {
    ++replaces;
    // A queued failure comes before any look at the files, so a test can force a code whatever
    // state they are in.
    if (const std::uint32_t error = next(replaceFailures); error != kOk) {
      if (left == Left::kOldFileAtBackup) {
        // The old text overwrites the earlier .bak: "old", "new", "older" become a .bak with "old"
        // and a temporary with "new", and the target's name is free.
        files[backup] = take(target);
      }
      return error;
    }
    // An empty backup path asks for no .bak, and the target's old text is then simply overwritten.
    if (!backup.empty()) {
      // Unlike a queued failure this one repeats on each call until the mark is cleared. Nothing
      // has changed yet, so the temporary is still there for another try.
      if (readOnly.contains(backup)) {
        return error_code::kAccessDenied;  // as real Windows does
      }
      // The old text has to be saved before the next assignment overwrites it.
      files[backup] = files[target];
    }
    files[target] = take(replacement);
    return kOk;
  }

  std::uint32_t moveFile(const fs::path& from, const fs::path& to) override {
    if (const std::uint32_t error = next(moveFailures); error != kOk) {
      return error;
    }
    // A missing source is reported as a code here, before take() would throw for it.
    if (!files.contains(from)) {
      return error_code::kFileNotFound;
    }
    if (readOnly.contains(to)) {
      return error_code::kAccessDenied;
    }
    // An existing destination is overwritten, and the source name is gone afterwards.
    files[to] = take(from);
    return kOk;
  }

  // Changes nothing and ignores the read-only marks: the answer depends on the queue first, then
  // on whether the name exists.
  std::uint32_t openForWriting(const fs::path& file) override {
    if (const std::uint32_t error = next(openFailures); error != kOk) {
      return error;
    }
    return files.contains(file) ? kOk : error_code::kFileNotFound;
  }

  std::uint32_t copyFile(const fs::path& from, const fs::path& to) override {
    if (const std::uint32_t error = next(copyFailures); error != kOk) {
      return error;
    }
    // A copy refuses a taken name, unlike a move, so an old .bak cannot be overwritten by copying
    // straight onto it.
    if (files.contains(to)) {
      return error_code::kFileExists;
    }
    // The source keeps its name and text, so the target is still in place while its copy is made.
    files[to] = files.at(from);
    return kOk;
  }

  bool exists(const fs::path& file) override { return files.contains(file); }
  void clearReadOnly(const fs::path& file) override { readOnly.erase(file); }
  void removeFile(const fs::path& file) override { files.erase(file); }
  void pause(milliseconds delay) override { pauses.push_back(delay); }

 private:
  // Hands out the codes oldest first and forgets each one: two queued codes make two calls fail
  // and the third succeed.
  static std::uint32_t next(std::deque<std::uint32_t>& failures) {
    if (failures.empty()) {
      return kOk;
    }
    const std::uint32_t error = failures.front();
    failures.pop_front();
    return error;
  }

  // Removes the name and returns its text. A missing name throws from at(), so a wrong order of
  // calls ends the test instead of making an empty file.
  std::string take(const fs::path& file) {
    std::string text = files.at(file);
    files.erase(file);
    return text;
  }
};

// Four different names, so each text can be followed. No expected result holds the kept copy's
// name, so it must be gone by the end.
const ReplacePaths kPaths{.target = "credit.cnf",
                          .temporary = ".credit.cnf.7",
                          .backup = "credit.cnf.bak",
                          .keptCopy = ".credit.cnf.bak.7"};

// A failure on every try of the schedule.
std::deque<std::uint32_t> always(std::uint32_t error) {
  // One failure for the first try and one after each wait. The parentheses matter: braces would
  // make a list of two values. The queue is then empty, so the next operation succeeds.
  return std::deque<std::uint32_t>(kRetryDelays.size() + 1, error);
}

// Chains the failures of two operations that share a queue, such as moving the new file in and
// then putting the old one back.
std::deque<std::uint32_t> operator+(std::deque<std::uint32_t> first,
                                    const std::deque<std::uint32_t>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

class ReplaceStepsTest : public ::testing::Test {
 protected:
  ReplaceStepsTest() {
    // The three texts differ so that a result shows which file ended under which name, not just
    // which names exist.
    calls_.files = {{kPaths.target, "old"}, {kPaths.temporary, "new"}, {kPaths.backup, "older"}};
  }

  // GoogleTest builds a new fixture for each test, so the queues, marks and pauses start empty.
  FakeFiles calls_;
};

struct FailureCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::deque<std::uint32_t> replaceFailures;
  Left left;
  std::deque<std::uint32_t> moveFailures;
  std::deque<std::uint32_t> copyFailures;
  // An empty value stands for full success: the new file in place and neither error set.
  ReplaceResult expected;
  std::map<fs::path, std::string> files;  // everything afterwards
};

// GoogleTest finds this by the argument's type and prints the case's name instead of the bytes of
// the struct.
void PrintTo(const FailureCase& test, std::ostream* out) {
  *out << test.name;
}

// The fixture already derives from Test, so only the parameter interface is added.
class ReplaceFailures : public ReplaceStepsTest,
                        public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReplaceFailures, LeaveTheOldOrTheNewFileInPlace) {
  const FailureCase& test = GetParam();
  // The queues are copied because the calls use them up, while the case itself is const.
  calls_.replaceFailures = test.replaceFailures;
  calls_.left = test.left;
  calls_.moveFailures = test.moveFailures;
  calls_.copyFailures = test.copyFailures;

  const ReplaceResult result = console::windows::replaceExisting(calls_, kPaths);

  // The fields are compared one by one so that a failure shows which of them is wrong.
  EXPECT_EQ(result.inPlace, test.expected.inPlace);
  EXPECT_EQ(result.error, test.expected.error);
  EXPECT_EQ(result.backupError, test.expected.backupError);
  EXPECT_EQ(calls_.files, test.files);
}

const std::deque<std::uint32_t> kNone;
// Built from kPaths when the program starts, so it must stay below kPaths in this file. The
// "older" text is gone, and so is the temporary.
const std::map<fs::path, std::string> kReplaced{{kPaths.target, "new"}, {kPaths.backup, "old"}};
// Not quite the fixture's start: the temporary is missing, so a failure that keeps the old file
// must also remove the new one.
const std::map<fs::path, std::string> kAsBefore{{kPaths.target, "old"}, {kPaths.backup, "older"}};

// With the new file held, the failed replace leaves "new" at the temporary and "old" at the .bak.
// One schedule of failed moves empties the queue, the move back succeeds and the temporary is
// removed, leaving only the target with "old". Two schedules make the move back fail too, so both
// files stay. The error is then the replace's own; on a volume without ReplaceFileW it is the
// move's.
INSTANTIATE_TEST_SUITE_P(
    Codes, ReplaceFailures,
    ::testing::Values(
        FailureCase{"succeeds", kNone, Left::kNamesAsTheyWere, kNone, kNone, {}, kReplaced},
        FailureCase{"unable_to_remove_replaced",
                    always(error_code::kUnableToRemoveReplaced),
                    Left::kNamesAsTheyWere,
                    kNone,
                    kNone,
                    {.inPlace = InPlace::kOldFile, .error = error_code::kUnableToRemoveReplaced},
                    kAsBefore},
        FailureCase{"unable_to_move_replacement_names_kept",
                    {error_code::kUnableToMoveReplacement},
                    Left::kNamesAsTheyWere,
                    kNone,
                    kNone,
                    {.inPlace = InPlace::kOldFile, .error = error_code::kUnableToMoveReplacement},
                    kAsBefore},
        // The old file already left for the .bak: the new one is moved in after it.
        FailureCase{"unable_to_move_replacement_old_at_backup",
                    {error_code::kUnableToMoveReplacement},
                    Left::kOldFileAtBackup,
                    kNone,
                    kNone,
                    {},
                    kReplaced},
        FailureCase{"unable_to_move_replacement_2",
                    {error_code::kUnableToMoveReplacement2},
                    Left::kOldFileAtBackup,
                    kNone,
                    kNone,
                    {},
                    kReplaced},
        // The new file stays held: the old one is put back, the new one then removed.
        FailureCase{"unable_to_move_replacement_2_new_file_held",
                    {error_code::kUnableToMoveReplacement2},
                    Left::kOldFileAtBackup,
                    always(error_code::kSharingViolation),
                    kNone,
                    {.inPlace = InPlace::kOldFile, .error = error_code::kUnableToMoveReplacement2},
                    {{kPaths.target, "old"}}},
        // Nothing can be moved: both texts are kept under the names they have.
        FailureCase{"unable_to_move_replacement_2_nothing_moves",
                    {error_code::kUnableToMoveReplacement2},
                    Left::kOldFileAtBackup,
                    always(error_code::kSharingViolation) + always(error_code::kSharingViolation),
                    kNone,
                    {.inPlace = InPlace::kNeither, .error = error_code::kUnableToMoveReplacement2},
                    {{kPaths.backup, "old"}, {kPaths.temporary, "new"}}},
        FailureCase{"undocumented_code",
                    {1117},
                    Left::kNamesAsTheyWere,
                    kNone,
                    kNone,
                    {.inPlace = InPlace::kOldFile, .error = 1117},
                    kAsBefore},
        // A volume without ReplaceFileW: a move, and the old file copied to the .bak.
        FailureCase{"not_supported",
                    {error_code::kNotSupported},
                    Left::kNamesAsTheyWere,
                    kNone,
                    kNone,
                    {},
                    kReplaced},
        FailureCase{"invalid_function",
                    {error_code::kInvalidFunction},
                    Left::kNamesAsTheyWere,
                    kNone,
                    kNone,
                    {},
                    kReplaced},
        FailureCase{"not_supported_move_fails",
                    {error_code::kNotSupported},
                    Left::kNamesAsTheyWere,
                    always(error_code::kSharingViolation),
                    kNone,
                    {.inPlace = InPlace::kOldFile, .error = error_code::kSharingViolation},
                    kAsBefore},
        FailureCase{"not_supported_copy_fails",
                    {error_code::kNotSupported},
                    Left::kNamesAsTheyWere,
                    kNone,
                    {error_code::kDiskFull},
                    {.backupError = error_code::kDiskFull},
                    {{kPaths.target, "new"}, {kPaths.backup, "older"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplaceStepsTest, ReadOnlyOldBackupIsClearedAndReplaced) {
  // The fake refuses both a replace and a move onto this name until the mark is cleared. Its
  // kAccessDenied is also a retried code, but waiting alone cannot help.
  calls_.readOnly = {kPaths.backup};
  EXPECT_EQ(console::windows::replaceExisting(calls_, kPaths), ReplaceResult{});
  EXPECT_EQ(calls_.files, kReplaced);
}

TEST_F(ReplaceStepsTest, WithoutABackupTheOldBackupIsLeftAlone) {
  ReplacePaths paths = kPaths;
  paths.backup.clear();
  EXPECT_EQ(console::windows::replaceExisting(calls_, paths), ReplaceResult{});
  EXPECT_EQ(calls_.files,
            (std::map<fs::path, std::string>{{kPaths.target, "new"}, {kPaths.backup, "older"}}));
}

TEST_F(ReplaceStepsTest, NewTargetIsMovedInOrTheTemporaryRemoved) {
  // Neither a target nor a .bak exists here, as when the file is written for the first time.
  calls_.files = {{kPaths.temporary, "new"}};
  EXPECT_EQ(console::windows::moveIntoPlace(calls_, kPaths), ReplaceResult{});
  EXPECT_EQ(calls_.files, (std::map<fs::path, std::string>{{kPaths.target, "new"}}));

  calls_.files = {{kPaths.temporary, "new"}};
  // This code is retried, so a single failure would be followed by a successful move; the whole
  // schedule has to fail.
  calls_.moveFailures = always(error_code::kAccessDenied);
  // kOldFile is reported although there was no old file: it says that the new one did not get the
  // name.
  EXPECT_EQ(console::windows::moveIntoPlace(calls_, kPaths),
            (ReplaceResult{.inPlace = InPlace::kOldFile, .error = error_code::kAccessDenied}));
  EXPECT_TRUE(calls_.files.empty());
}

TEST(ReplaceRetries, ScheduleGrowsToAboutASecondInAll) {
  EXPECT_TRUE(std::is_sorted(kRetryDelays.begin(), kRetryDelays.end()));
  EXPECT_GE(kRetryDelays.front(), milliseconds{10});
  // The sum must be exactly 1000 ms, so lengthening one delay means shortening another while
  // keeping them in order.
  EXPECT_EQ(std::accumulate(kRetryDelays.begin(), kRetryDelays.end(), milliseconds{0}),
            milliseconds{1000});
}

TEST(ReplaceRetries, OnlyAFileHeldByAnotherProgramIsTriedAgain) {
  for (const std::uint32_t held :
       {error_code::kSharingViolation, error_code::kLockViolation, error_code::kAccessDenied,
        error_code::kUnableToRemoveReplaced}) {
    EXPECT_TRUE(console::windows::isRetried(held)) << held;
  }
  // After the two failed moves of the replacement the old file may already be at the .bak, so
  // repeating the same replace would find no target. kNotSupported leads to a plain move instead.
  for (const std::uint32_t other :
       {error_code::kFileNotFound, error_code::kDiskFull, error_code::kUnableToMoveReplacement,
        error_code::kUnableToMoveReplacement2, error_code::kNotSupported}) {
    EXPECT_FALSE(console::windows::isRetried(other)) << other;
  }
}

TEST_F(ReplaceStepsTest, HeldFileIsTriedAgainAfterEachWait) {
  calls_.replaceFailures = {error_code::kSharingViolation, error_code::kLockViolation,
                            error_code::kAccessDenied};
  EXPECT_EQ(console::windows::replaceExisting(calls_, kPaths), ReplaceResult{});
  // Three failures give three waits, the first three delays in order, and the fourth try succeeds.
  EXPECT_EQ(calls_.pauses,
            (std::vector<milliseconds>(kRetryDelays.begin(), kRetryDelays.begin() + 3)));
  EXPECT_EQ(calls_.files, kReplaced);
}

// The check that the target may be written, before anything is made, waits for a held
// file as the replace does.
TEST_F(ReplaceStepsTest, TheWriteCheckTriesAHeldFileAgain) {
  calls_.openFailures = {error_code::kSharingViolation, error_code::kSharingViolation};
  EXPECT_EQ(console::windows::writeRefusal(calls_, kPaths.target), kOk);
  EXPECT_EQ(calls_.pauses,
            (std::vector<milliseconds>(kRetryDelays.begin(), kRetryDelays.begin() + 2)));

  calls_.pauses.clear();
  // One more failure than there are delays: the last try is followed by no wait.
  calls_.openFailures = always(error_code::kSharingViolation);
  EXPECT_EQ(console::windows::writeRefusal(calls_, kPaths.target), error_code::kSharingViolation);
  EXPECT_EQ(calls_.pauses, (std::vector<milliseconds>(kRetryDelays.begin(), kRetryDelays.end())));

  calls_.pauses.clear();
  // The tries above used up the queue, so this code comes from the missing name itself.
  EXPECT_EQ(console::windows::writeRefusal(calls_, "missing.cnf"), error_code::kFileNotFound);
  EXPECT_TRUE(calls_.pauses.empty()) << "only a held file is tried again";
}

// Where the volume has no ReplaceFileW, the old file's copy waits for a held file too.
TEST_F(ReplaceStepsTest, TheCopiedBackupTriesAHeldFileAgain) {
  // Only the first replace fails, which sends the work to the copy and the move; the copy's one
  // failure then costs one wait.
  calls_.replaceFailures = {error_code::kNotSupported};
  calls_.copyFailures = {error_code::kSharingViolation};
  EXPECT_EQ(console::windows::replaceExisting(calls_, kPaths), ReplaceResult{});
  EXPECT_EQ(calls_.pauses, std::vector<milliseconds>{kRetryDelays.front()});
  EXPECT_EQ(calls_.files, kReplaced);
}

TEST_F(ReplaceStepsTest, FileHeldThroughTheWholeScheduleIsPermissionDenied) {
  // Twice the failures one schedule can use, so a second round of tries would fail as well and
  // show in the count of replaces.
  calls_.replaceFailures =
      always(error_code::kSharingViolation) + always(error_code::kSharingViolation);
  const ReplaceResult result = console::windows::replaceExisting(calls_, kPaths);
  EXPECT_EQ(calls_.replaces, static_cast<int>(kRetryDelays.size()) + 1);
  EXPECT_EQ(calls_.pauses, (std::vector<milliseconds>(kRetryDelays.begin(), kRetryDelays.end())));
  EXPECT_EQ(result.inPlace, InPlace::kOldFile);
  // Ties the raw code to what the user is told: a sharing violation while writing counts as
  // permission denied.
  EXPECT_EQ(console::windows::fileErrorFromCode(result.error, console::FileStage::kWriting),
            console::FileError::kPermissionDenied);
  EXPECT_EQ(calls_.files, kAsBefore);
}

}  // namespace
