// The lock of a file being changed, through the host's own calls (here and under Wine):
// one holder at a time, the holder named to whoever finds it held, and no lock file
// left once it is given up.
#include "console/files/file_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using console::LockAttempt;
using console::LockHolder;
using console::LockWait;
using Outcome = LockAttempt::Outcome;

TEST(FileLock, OneHolderAtATimeNamedToTheNextAndNothingLeftAfterwards) {
  const testing_support::TemporaryDirectory directory{"file_lock"};
  const fs::path file = directory.path() / "credit.cnf";
  {
    const LockAttempt first = console::lockForChanging(file, LockWait::kNo);
    ASSERT_EQ(first.outcome, Outcome::kLocked);
    EXPECT_EQ(testing_support::entries(directory.path()),
              std::set<std::string>{".credit.cnf.lock"});

    // A second lock of its own in this process counts as another holder's.
    const LockAttempt second = console::lockForChanging(file, LockWait::kNo);
    EXPECT_EQ(second.outcome, Outcome::kHeldByAnother);
    ASSERT_TRUE(second.holder.has_value());
    EXPECT_EQ(second.holder->since.size(), 19U) << second.holder->since;
    EXPECT_EQ(second.lock, nullptr);
  }
  EXPECT_TRUE(testing_support::entries(directory.path()).empty());
  EXPECT_EQ(console::lockForChanging(file, LockWait::kNo).outcome, Outcome::kLocked);
}

TEST(FileLock, AMissingFolderAllowsNoLockAndTheProgramGoesOn) {
  const testing_support::TemporaryDirectory directory{"file_lock"};
  EXPECT_EQ(
      console::lockForChanging(directory.path() / "missing" / "credit.cnf", LockWait::kNo).outcome,
      Outcome::kUnavailable);
}

TEST(LockFileText, OnlyAProcessNumberAndAPlainTimeNameAHolder) {
  const LockHolder holder{.process = 4711, .since = "2026-12-20 20:31:05"};
  EXPECT_EQ(console::lockFileText(holder), "4711\n2026-12-20 20:31:05\n");
  const std::optional<LockHolder> read = console::lockHolderOf(console::lockFileText(holder));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->process, 4711U);
  EXPECT_EQ(read->since, holder.since);
  for (const std::string& text : std::vector<std::string>{
           "", "4711", "\n2026-12-20\n", "47x1\n2026-12-20\n", "4711\n\x1b[2J\n",
           "12345678901\n2026-12-20\n", "4711\n2026-12-20 20:31:05 and more\n"}) {
    EXPECT_EQ(console::lockHolderOf(text), std::nullopt) << text;
  }
  EXPECT_EQ(console::lockFileFor(fs::path("door") / "credit.cnf"),
            fs::path("door") / ".credit.cnf.lock");
}

}  // namespace
