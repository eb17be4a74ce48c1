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

constexpr const char* kName = "credit.cnf";

// The message of the failure, or nothing when the whole file was written.
std::optional<std::string> save(const fs::path& directory, const std::vector<std::string>& lines,
                                console::ReplaceHooks& hooks = console::noReplaceHooks()) {
  return failureOf([&] {
    LineFiles files{directory, hooks};
    writeFile(files, kName, lines);
  });
}

class WindowsLineFiles : public ::testing::Test {
 protected:
  TemporaryDirectory directory_{"windows_line_files"};
  fs::path file_ = directory_.path() / kName;
};

TEST_F(WindowsLineFiles, NewFileHasCrLfLinesAndNothingBesideIt) {
  EXPECT_EQ(save(directory_.path(), {"John Smith", "", "x"}), std::nullopt);
  EXPECT_EQ(fileContents(file_), crLfText({"John Smith", "", "x"}));
  EXPECT_EQ(entries(directory_.path()), (std::set<std::string>{kName}));
}

TEST_F(WindowsLineFiles, ReplacedFileIsKeptAsBakWithItsAttributesOnTheNewOne) {
  writeBytes(file_, "old text, longer than the new\r\n");
  ASSERT_NE(SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
  EXPECT_EQ(save(directory_.path(), {"new"}), std::nullopt);
  EXPECT_EQ(fileContents(file_), crLfText({"new"}));
  EXPECT_EQ(fileContents(directory_.path() / "credit.cnf.bak"),
            "old text, longer than the new\r\n");
  EXPECT_NE(GetFileAttributesW(file_.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0U);
  EXPECT_EQ(entries(directory_.path()), (std::set<std::string>{kName, "credit.cnf.bak"}));
}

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
  SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
}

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

TEST_F(WindowsLineFiles, MissingFolderIsPathNotFound) {
  EXPECT_EQ(save(directory_.path() / "missing", {"new"}), "Path not found");
}

TEST_F(WindowsLineFiles, FileHeldByAnotherProgramIsPermissionDenied) {
  writeBytes(file_, "old\r\n");
  HANDLE held = CreateFileW(file_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(save(directory_.path(), {"new"}), "Permission denied");
  CloseHandle(held);
  EXPECT_EQ(fileContents(file_), "old\r\n");
  EXPECT_EQ(entries(directory_.path()), (std::set<std::string>{kName}));
}

// An ending that comes while the file is written cancels the save.
struct EndingBeforeReplace : console::ReplaceHooks {
  void beforeFileReplaced() override { throw console::ProgramExit{console::kHangUpStatus, {}}; }
};

TEST_F(WindowsLineFiles, EndingBeforeTheReplaceLeavesTheOldFileAndNoNewOne) {
  writeBytes(file_, "old\r\n");
  EndingBeforeReplace ending;
  EXPECT_THROW(save(directory_.path(), {"new"}, ending), console::ProgramExit);
  EXPECT_EQ(fileContents(file_), "old\r\n");
  EXPECT_EQ(entries(directory_.path()), (std::set<std::string>{kName}));
}

TEST_F(WindowsLineFiles, TemporaryOfAProcessThatHasGoneIsRemoved) {
  const fs::path abandoned = directory_.path() / ".credit.cnf.4294967280";
  writeBytes(abandoned, "half a save");
  EXPECT_EQ(save(directory_.path(), {"new"}), std::nullopt);
  EXPECT_FALSE(fs::exists(abandoned));
}

}  // namespace
