// Line files on Windows (run under Wine here): the replace through a file beside the
// old one with the old one kept as .bak, its attributes kept, and the failures the
// system reports as the failure report's messages, the old file left as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/base/program_exit.h"
#include "console/files/line_file.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/line_file_fixtures.h"
#include "tests/support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using console::LineFiles;
using testing_support::crLfText;
using testing_support::entries;
using testing_support::failureOf;
using testing_support::fileContents;
using testing_support::TemporaryDirectory;
using testing_support::writeBytes;
using testing_support::writeFile;

// The tests write the backup's name out as "credit.cnf.bak", so a change here must be made there
// too.
constexpr const char* kName = "credit.cnf";

// The message of the failure, or nothing when the whole file was written.
std::optional<std::string> save(const fs::path& directory, const std::vector<std::string>& lines,
                                console::ReplaceHooks& hooks = console::noReplaceHooks()) {
  // Turns a reported file failure into its message. A ProgramExit is not a file failure and must
  // pass through, which the test of an ending before the replace relies on.
  return failureOf([&] {
    // Made anew for each save and gone before the caller looks at the directory, so what the tests
    // find is on disk and not held in the object.
    LineFiles files{directory, hooks};
    writeFile(files, kName, lines);
  });
}

class WindowsLineFiles : public ::testing::Test {
 protected:
  // Must stay declared before file_, whose initializer reads its path; members are initialized in
  // the order of their declaration.
  TemporaryDirectory directory_{"windows_line_files"};
  fs::path file_ = directory_.path() / kName;
};

// The empty string must come out as an empty line. The directory listing shows that a first save,
// with no old file to keep, leaves no .bak and no temporary.
TEST_F(WindowsLineFiles, NewFileHasCrLfLinesAndNothingBesideIt) {
  EXPECT_EQ(save(directory_.path(), {"John Smith", "", "x"}), std::nullopt);
  EXPECT_EQ(fileContents(file_), crLfText({"John Smith", "", "x"}));
  EXPECT_EQ(entries(directory_.path()), (std::set<std::string>{kName}));
}

TEST_F(WindowsLineFiles, ReplacedFileIsKeptAsBakWithItsAttributesOnTheNewOne) {
  // Longer than the new text on purpose: if the file were overwritten in place without being cut
  // short, the old tail would show in the comparison.
  writeBytes(file_, "old text, longer than the new\r\n");
  ASSERT_NE(SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
  EXPECT_EQ(save(directory_.path(), {"new"}), std::nullopt);
  EXPECT_EQ(fileContents(file_), crLfText({"new"}));
  EXPECT_EQ(fileContents(directory_.path() / "credit.cnf.bak"),
            "old text, longer than the new\r\n");
  EXPECT_NE(GetFileAttributesW(file_.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0U);
  EXPECT_EQ(entries(directory_.path()), (std::set<std::string>{kName, "credit.cnf.bak"}));
}

// Only one generation is kept: after the third text is saved, .bak holds the second and the first
// is gone.
TEST_F(WindowsLineFiles, ASecondSaveReplacesTheBak) {
  writeBytes(file_, "first\r\n");
  EXPECT_EQ(save(directory_.path(), {"second"}), std::nullopt);
  EXPECT_EQ(save(directory_.path(), {"third"}), std::nullopt);
  EXPECT_EQ(fileContents(file_), crLfText({"third"}));
  EXPECT_EQ(fileContents(directory_.path() / "credit.cnf.bak"), crLfText({"second"}));
}

// The old .bak is ours: its read-only attribute does not stop the save.
TEST_F(WindowsLineFiles, ReadOnlyOldBakIsReplaced) {
  writeBytes(file_, "old\r\n");
  const fs::path backup = directory_.path() / "credit.cnf.bak";
  writeBytes(backup, "older\r\n");
  ASSERT_NE(SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_READONLY), 0);
  EXPECT_EQ(save(directory_.path(), {"new"}), std::nullopt);
  EXPECT_EQ(fileContents(file_), crLfText({"new"}));
  EXPECT_EQ(fileContents(backup), "old\r\n");
  EXPECT_EQ(entries(directory_.path()), (std::set<std::string>{kName, "credit.cnf.bak"}));
  // DeleteFileW refuses a read-only file, so the attribute is cleared before the fixture's
  // directory is destroyed.
  SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Read-only on the file itself does refuse the save, unlike read-only on its .bak. The old text
// stays, and neither a .bak nor a temporary is left.
TEST_F(WindowsLineFiles, ReadOnlyAttributeIsAnAccessError) {
  writeBytes(file_, "old\r\n");
  ASSERT_NE(SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_READONLY), 0);
  EXPECT_EQ(save(directory_.path(), {"new"}), "Path/File access error");
  EXPECT_EQ(fileContents(file_), "old\r\n");
  EXPECT_EQ(entries(directory_.path()), (std::set<std::string>{kName}));
  SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsLineFiles, FolderOfThatNameIsAnAccessError) {
  fs::create_directory(file_);
  EXPECT_EQ(save(directory_.path(), {"new"}), "Path/File access error");
}

// A save does not create the folder it is to write in.
TEST_F(WindowsLineFiles, MissingFolderIsPathNotFound) {
  EXPECT_EQ(save(directory_.path() / "missing", {"new"}), "Path not found");
}

TEST_F(WindowsLineFiles, FileHeldByAnotherProgramIsPermissionDenied) {
  writeBytes(file_, "old\r\n");
  // The share mode of 0 makes any other open fail, even one from this same process, so no second
  // program is needed. The handle stays open for the whole save, which therefore can't succeed by
  // waiting.
  HANDLE held = CreateFileW(file_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(save(directory_.path(), {"new"}), "Permission denied");
  // Has to come before the contents are read, since the hold would refuse that open as well.
  CloseHandle(held);
  EXPECT_EQ(fileContents(file_), "old\r\n");
  EXPECT_EQ(entries(directory_.path()), (std::set<std::string>{kName}));
}

// Another program holds the file, shared with no one, from before the save begins: a
// hold shorter than the retries' second is waited out, a longer one is refused.
struct HeldFile {
  const char* name;
  // Kept as text because it goes on the helper's command line.
  const char* milliseconds;
  // Empty when the save must succeed. It also decides which contents and which directory entries
  // the test expects.
  std::optional<std::string> failure;
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class WindowsHeldFile : public WindowsLineFiles, public ::testing::WithParamInterface<HeldFile> {};

// The helper's path as Windows reads it: a path of the build's own system lies on Wine's
// drive Z:.
std::wstring helperPath() {
  const std::string path = HOLD_FILE_PATH;
  // For example, "/build/hold_file" becomes "Z:/build/hold_file" and then, with Windows
  // separators, "Z:\build\hold_file". A path that doesn't start with a slash gets no drive.
  return fs::path(path.starts_with("/") ? "Z:" + path : path).make_preferred().wstring();
}

bool heldByAnother(const fs::path& file) {
  // The probe shares everything, so it puts no limit of its own on the other holder, and a sharing
  // violation means that the holder's share mode refused it.
  HANDLE probe = CreateFileW(file.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    // Any other error, such as a missing file, counts as not held.
    return GetLastError() == ERROR_SHARING_VIOLATION;
  }
  // Closed at once, so that the probe doesn't stand in the way of the save that follows.
  CloseHandle(probe);
  return false;
}

TEST_P(WindowsHeldFile, IsWaitedForAboutASecond) {
  const HeldFile& held = GetParam();
  writeBytes(file_, "old\r\n");
  // The quotes keep a path with spaces in one argument. The digits pass through fs::path only to
  // be widened.
  std::wstring commandLine = L"\"" + helperPath() + L"\" \"" + file_.wstring() + L"\" " +
                             fs::path(held.milliseconds).wstring();
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION helper{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // literal. With no application name given, the first quoted part names the program to run.
  ASSERT_NE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &helper),
            0)
      << GetLastError();
  constexpr int kPolls = 2000;  // ten seconds for the helper to start
  // The save must not begin before the helper has the file, or it would succeed without meeting
  // the hold. 2000 polls of 5 ms bound the wait if the helper fails to start its work.
  for (int poll = 0; poll < kPolls && !heldByAnother(file_); ++poll) {
    Sleep(5);
  }
  // The loop also ends when the polls run out, so the state is asked for again. It is asserted
  // only after the helper has ended and its handles are closed, as a failed assertion returns from
  // the test at once.
  const bool wasHeld = heldByAnother(file_);

  const std::optional<std::string> failure = save(directory_.path(), {"new"});
  // The helper's end also releases the file, without which the contents could not be read below.
  WaitForSingleObject(helper.hProcess, INFINITE);
  CloseHandle(helper.hThread);
  CloseHandle(helper.hProcess);

  ASSERT_TRUE(wasHeld) << "the helper never held the file";
  EXPECT_EQ(failure, held.failure);
  EXPECT_EQ(fileContents(file_), held.failure ? "old\r\n" : crLfText({"new"}));
  const std::set<std::string> left =
      held.failure ? std::set<std::string>{kName} : std::set<std::string>{kName, "credit.cnf.bak"};
  EXPECT_EQ(entries(directory_.path()), left);
}

// A hold of 300 ms ends within the second of retries, so the save goes through and leaves a .bak;
// one of 3000 ms outlasts them, and the old file stays alone.
INSTANTIATE_TEST_SUITE_P(Holds, WindowsHeldFile,
                         ::testing::Values(HeldFile{"ForAMoment", "300", std::nullopt},
                                           HeldFile{"ForLonger", "3000", "Permission denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An ending that comes while the file is written cancels the save.
struct EndingBeforeReplace : console::ReplaceHooks {
  // Throws from inside the save, at the hook that comes before the old file is replaced, so the
  // unwinding itself has to clear away what was written so far.
  void beforeFileReplaced() override { throw console::ProgramExit{console::kHangUpStatus, {}}; }
};

TEST_F(WindowsLineFiles, EndingBeforeTheReplaceLeavesTheOldFileAndNoNewOne) {
  writeBytes(file_, "old\r\n");
  EndingBeforeReplace ending;
  EXPECT_THROW(save(directory_.path(), {"new"}, ending), console::ProgramExit);
  EXPECT_EQ(fileContents(file_), "old\r\n");
  EXPECT_EQ(entries(directory_.path()), (std::set<std::string>{kName}));
}

// The leftover is put there by hand under a temporary's name. A later save of the same file must
// clear it away, though that save did not make it.
TEST_F(WindowsLineFiles, TemporaryOfAProcessThatHasGoneIsRemoved) {
  const fs::path abandoned = directory_.path() / ".credit.cnf.4294967280";
  writeBytes(abandoned, "half a save");
  EXPECT_EQ(save(directory_.path(), {"new"}), std::nullopt);
  EXPECT_FALSE(fs::exists(abandoned));
}

}  // namespace
