// The save policy every host shares: the names of new files and backups, which
// leftovers count as abandoned, what is refused, and the rule for a .bak that is a
// folder, here through the host's own file system on Linux and under Wine alike.
#include "console/files/save_policy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "console/files/line_file.h"
#include "console/files/replaced_file.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/line_file_fixtures.h"
#include "tests/support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using console::BackupPlan;
using console::FileError;
using console::ProcessId;
using console::SaveHost;
using console::SaveTarget;
using testing_support::crLfText;
using testing_support::entries;
using testing_support::fileContents;
using testing_support::TemporaryDirectory;
using testing_support::writeBytes;
using testing_support::writeFile;

TEST(SaveNames, NewFileIsHiddenBesideTheTargetAndNamedAfterTheProcess) {
  EXPECT_EQ(console::temporaryFor(fs::path("door") / "credit.cnf", 1234),
            fs::path("door") / ".credit.cnf.1234");
  // A bare name has no folder part, so the new file is placed in "." explicitly. The file name is
  // a dot, the target's name, a dot and the process id.
  EXPECT_EQ(console::temporaryFor("credit.cnf", 7), fs::path(".") / ".credit.cnf.7");
  EXPECT_EQ(console::backupOf(fs::path("door") / "credit.cnf"),
            fs::path("door") / "credit.cnf.bak");
}

// Checks the reverse of temporaryFor: from an entry's name back to the process that made it. An
// entry without an owner cannot count as a leftover, so a wrong match here could cost the user a
// file.
TEST(SaveNames, OnlyANumberedNewFileOfTheSameFileHasAnOwner) {
  struct Case {
    const char* entry;
    std::optional<ProcessId> owner;
  };
  // 4294967295 is the largest 32-bit number and has ten digits; the next entry has eleven and must
  // be turned down, not wrapped to some other process. In ".credit.cnf.bak.42" the part after
  // ".credit.cnf." is "bak.42", which is no number, so a new file made for the .bak is not taken
  // for one of credit.cnf.
  for (const Case& test : std::vector<Case>{
           {".credit.cnf.42", 42},
           {".credit.cnf.4294967295", 4294967295},
           {".credit.cnf.42949672950", std::nullopt},  // longer than any process id
           {".credit.cnf.", std::nullopt},
           {".credit.cnf.x42", std::nullopt},
           {".credit.cnf.bak.42", std::nullopt},
           {"credit.cnf.42", std::nullopt},
           {".credit.txt.42", std::nullopt},
       }) {
    EXPECT_EQ(console::temporaryOwner("credit.cnf", test.entry), test.owner) << test.entry;
  }
}

TEST(SaveRefusals, OnlyAWritableRegularFileOrNoneIsReplaced) {
  using Type = fs::file_type;
  // With no old file there is nothing to protect, so the unset writable flag does not matter here.
  EXPECT_EQ(console::replaceRefusal({.type = Type::not_found}), std::nullopt);
  EXPECT_EQ(console::replaceRefusal({.type = Type::regular, .writable = true}), std::nullopt);
  // Leaving out writable counts as not writable, so a host that does not fill the flag in gets a
  // refusal.
  EXPECT_EQ(console::replaceRefusal({.type = Type::regular}), FileError::kAccessError);
  EXPECT_EQ(console::replaceRefusal({.type = Type::directory, .writable = true}),
            FileError::kAccessError);
  // Being writable is not enough: a pipe or a folder is refused with the same error as a read-only
  // file.
  EXPECT_EQ(console::replaceRefusal({.type = Type::fifo, .writable = true}),
            FileError::kAccessError);
}

TEST(BackupRule, AFolderNamedAsTheBakIsLeftAloneWithAWarning) {
  const BackupPlan folder = console::planBackup(fs::file_type::directory);
  EXPECT_EQ(folder.keeping, BackupPlan::Keeping::kNone);
  EXPECT_EQ(folder.warning, FileError::kAccessError);
  // A .bak that does not exist yet and one that is a regular file get the same plan: keep the old
  // file there, without a warning.
  for (const fs::file_type other : {fs::file_type::not_found, fs::file_type::regular}) {
    EXPECT_EQ(console::planBackup(other).keeping, BackupPlan::Keeping::kKeep);
    EXPECT_EQ(console::planBackup(other).warning, std::nullopt);
  }
}

// A host of processes by number: this one is 7, those in gone have ended.
class FakeSaveHost final : public SaveHost {
 public:
  // Processes not listed here count as still running, so their new files must survive.
  std::set<ProcessId> gone;
  std::vector<Creation> creations;  // what each createNew reports in turn
  std::vector<fs::path> removed;
  std::optional<FileError> refusedWriting;
  bool folderClosed = false;  // the last failed creation was the folder's permissions
  std::vector<FolderEntry> folder;
  std::optional<FileError> unreadableFolder;
  // By default nothing stands at the backup's name; a test changes state and backup before it
  // starts the save.
  SaveTarget target{.path = "credit.cnf", .state = {}, .backup = fs::file_type::not_found};
  std::optional<BackupPlan> plannedBackup;  // what the steps were given
  std::optional<console::SaveOpening::Writing> writing;

  [[nodiscard]] SaveTarget resolve(const fs::path& /*file*/) override { return target; }
  [[nodiscard]] std::unique_ptr<console::ReplacedFile> steps(const SaveTarget& /*target*/,
                                                             console::SaveOpening opening,
                                                             const BackupPlan& backup) override {
    // The plan and the writing are recorded for the test to read afterwards. The null result means
    // that no step of a real save can follow, so callers must not use it.
    plannedBackup = backup;
    writing = opening.writing;
    return nullptr;
  }

  // This number is why the new file of credit.cnf is named ".credit.cnf.7" throughout these tests.
  [[nodiscard]] ProcessId processId() const override { return 7; }
  [[nodiscard]] bool processHasGone(ProcessId process) const override {
    return gone.contains(process);
  }
  // Each call takes the next scripted result. One call more than was scripted makes at() throw, so
  // the length of creations also limits how often the code may try.
  Creation createNew(const fs::path& /*file*/) override { return creations.at(created_++); }
  // Only the last part of the path is kept, so expectations need not repeat the folder.
  void removeFile(const fs::path& file) override { removed.push_back(file.filename()); }
  [[nodiscard]] std::vector<FolderEntry> folderEntries(const fs::path& /*folder*/) override {
    if (unreadableFolder) {
      throw console::ReplaceError{*unreadableFolder};
    }
    return folder;
  }
  [[nodiscard]] std::optional<FileError> writeRefusal(const fs::path& /*target*/) override {
    return refusedWriting;
  }
  [[nodiscard]] bool folderTakesNoNewFile() const override { return folderClosed; }
  // Differs from the access and permission errors the other refusals use, so a test can tell that
  // the error came from the failed creation.
  [[nodiscard]] FileError creationError() const override { return FileError::kDiskFull; }

 private:
  std::size_t created_ = 0;
};

TEST(AbandonedTemporaries, OnlyPlainNewFilesOfGoneProcessesAreRemoved) {
  FakeSaveHost host;
  // Of these, 3 is gone and its file goes. 7 is the host itself, 9 is still running, and
  // ".credit.txt.3" belongs to another file although process 3 is gone.
  for (const char* name : {".credit.cnf.3", ".credit.cnf.7", ".credit.cnf.9", ".credit.txt.3"}) {
    host.folder.push_back({.name = name, .plainFile = true});
  }
  host.folder.push_back({.name = ".credit.cnf.4", .plainFile = false});  // a folder, or a link
  host.gone = {3, 4, 7};  // 7 is this process: never its own

  console::removeAbandonedTemporaries(fs::path("door") / "credit.cnf", host);

  EXPECT_EQ(host.removed, std::vector<fs::path>{".credit.cnf.3"});
}

TEST(AbandonedTemporaries, AFolderThatCannotBeReadRefusesTheSave) {
  FakeSaveHost host;
  // Creation is scripted to succeed, so the refusal can come only from reading the folder.
  host.creations = {SaveHost::Creation::kCreated};
  host.unreadableFolder = FileError::kDeviceIoError;
  try {
    std::ignore = console::openSave("credit.cnf", {}, host);
    ADD_FAILURE() << "the save went on";
  } catch (const console::ReplaceError& refused) {
    EXPECT_EQ(refused.error, FileError::kDeviceIoError);
  }
}

// Through the host's own calls: its listing of the folder tells plain files from the
// rest.
TEST(AbandonedTemporaries, TheHostRemovesOnlyPlainFilesOfGoneProcesses) {
  const TemporaryDirectory directory{"save_policy"};
  // The test relies on no process running under these very high numbers, so that the real host
  // reports them as gone.
  writeBytes(directory.path() / ".credit.cnf.4294967294", "left over");
  fs::create_directory(directory.path() / ".credit.cnf.4294967293");
  // This one is expected to go too, although its name has no owner as a new file of credit.cnf: a
  // save also clears leftovers made for the .bak.
  writeBytes(directory.path() / ".credit.cnf.bak.4294967292", "left over");

  console::LineFiles files{directory.path()};
  writeFile(files, "credit.cnf", {"new"});

  // The folder with a leftover's name stays because it is not a plain file. There is no
  // credit.cnf.bak, as no old credit.cnf existed to keep.
  EXPECT_EQ(entries(directory.path()),
            (std::set<std::string>{"credit.cnf", ".credit.cnf.4294967293"}));
}

TEST(CreatingTheNewFile, ALeftoverOfThisProcessIdIsRemovedOnce) {
  FakeSaveHost host;
  // The first attempt finds the name taken, the leftover is removed, and the second attempt
  // succeeds.
  host.creations = {SaveHost::Creation::kNameTaken, SaveHost::Creation::kCreated};
  EXPECT_EQ(console::createTemporary(".credit.cnf.7", host), SaveHost::Creation::kCreated);
  EXPECT_EQ(host.removed, std::vector<fs::path>{".credit.cnf.7"});

  FakeSaveHost stillTaken;
  // After one removal and one retry the result is handed back as it is. A third attempt would run
  // past the two scripted results and throw.
  stillTaken.creations = {SaveHost::Creation::kNameTaken, SaveHost::Creation::kNameTaken};
  EXPECT_EQ(console::createTemporary(".credit.cnf.7", stillTaken), SaveHost::Creation::kNameTaken);
}

TEST(OpeningTheSave, RefusesRewritesInPlaceOrCreatesTheNewFile) {
  using Type = fs::file_type;
  using Writing = console::SaveOpening::Writing;
  const console::TargetState writable{.type = Type::regular, .writable = true};
  struct Case {
    const char* what;
    console::TargetState found;
    std::optional<FileError> refusedWriting;
    SaveHost::Creation creation;
    bool folderClosed;
    std::optional<Writing> writing;  // none: refused with the error below
    std::optional<FileError> error;
  };
  // "read-only" and "held by another" script a creation that would succeed, so only the checks on
  // the old file can refuse them. The last three cases fail to create the new file: rewriting in
  // place needs both a folder closed to new files and an old file to rewrite. "full disk" has the
  // old file but an open folder, so it is refused with the creation's error.
  for (const Case& test : std::vector<Case>{
           {"new file", writable, {}, SaveHost::Creation::kCreated, false, Writing::kNewFile, {}},
           {"no old file", {}, {}, SaveHost::Creation::kCreated, false, Writing::kNewFile, {}},
           {"read-only",
            {.type = Type::regular},
            {},
            SaveHost::Creation::kCreated,
            false,
            {},
            FileError::kAccessError},
           {"held by another",
            writable,
            FileError::kPermissionDenied,
            SaveHost::Creation::kCreated,
            false,
            {},
            FileError::kPermissionDenied},
           {"closed folder",
            writable,
            {},
            SaveHost::Creation::kFailed,
            true,
            Writing::kInPlace,
            {}},
           {"closed folder, no old file",
            {},
            {},
            SaveHost::Creation::kFailed,
            true,
            {},
            FileError::kDiskFull},
           {"full disk",
            writable,
            {},
            SaveHost::Creation::kFailed,
            false,
            {},
            FileError::kDiskFull},
       }) {
    // Each case needs its own host, because the position in creations only moves forward.
    FakeSaveHost host;
    host.creations = {test.creation};
    host.refusedWriting = test.refusedWriting;
    host.folderClosed = test.folderClosed;
    try {
      const console::SaveOpening opening = console::openSave("credit.cnf", test.found, host);
      // For a case that should be refused, test.writing is empty and equals no writing, so a save
      // that wrongly goes on fails here. The check in the catch does the same for a save that is
      // wrongly refused.
      EXPECT_EQ(opening.writing, test.writing) << test.what;
      const fs::path created = opening.writing == Writing::kNewFile ? ".credit.cnf.7" : "";
      // Only the file name is compared, since a bare "credit.cnf" gets its new file as
      // "./.credit.cnf.7".
      EXPECT_EQ(opening.temporary.filename(), created) << test.what;
    } catch (const console::ReplaceError& refused) {
      EXPECT_EQ(test.writing, std::nullopt) << test.what;
      EXPECT_EQ(refused.error, test.error) << test.what;
    }
  }
}

// A save from its start: the host resolves, the rules open the save and plan the .bak
// from what the host found at its name, and the host's steps take it from there.
TEST(OpeningTheSave, TheStepsGetTheWritingChosenAndTheBakPlanned) {
  FakeSaveHost host;
  host.creations = {SaveHost::Creation::kCreated};
  host.target.state = {.type = fs::file_type::regular, .writable = true};
  host.target.backup = fs::file_type::directory;
  // The result is the fake's null pointer, so it is dropped; what the steps were given is read
  // from the host.
  std::ignore = console::openReplacedFile("credit.cnf", host);
  EXPECT_EQ(host.writing, console::SaveOpening::Writing::kNewFile);
  // Stops the test if steps was never called, since the next line reads the plan.
  ASSERT_TRUE(host.plannedBackup.has_value());
  EXPECT_EQ(host.plannedBackup->keeping, BackupPlan::Keeping::kNone);
}

// The same on every host: the save stands, the folder is untouched, one warning says
// the old file could not be kept.
TEST(BackupRule, TheHostSavesBesideAFolderNamedAsTheBak) {
  const TemporaryDirectory directory{"save_policy"};
  writeBytes(directory.path() / "credit.cnf", "old\r\n");
  fs::create_directory(directory.path() / "credit.cnf.bak");
  // A file inside lets the test show that the folder's contents survive, not just its name.
  writeBytes(directory.path() / "credit.cnf.bak" / "inside", "theirs");

  console::LineFiles files{directory.path()};
  writeFile(files, "credit.cnf", {"new"});

  EXPECT_EQ(fileContents(directory.path() / "credit.cnf"), crLfText({"new"}));
  // Neither a new file nor a backup under some other name is left beside the two.
  EXPECT_EQ(entries(directory.path()), (std::set<std::string>{"credit.cnf", "credit.cnf.bak"}));
  EXPECT_EQ(entries(directory.path() / "credit.cnf.bak"), std::set<std::string>{"inside"});
  // Comparing the whole list checks that there is exactly one warning. Its bracketed text is the
  // wording for the access error that planBackup gives for a folder.
  EXPECT_EQ(files.warnings(),
            std::vector<std::string>{"credit.cnf is saved, but the replaced file could not be kept "
                                     "as credit.cnf.bak (Path/File access error)"});
}

}  // namespace
