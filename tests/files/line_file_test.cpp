// Line files: CR LF lines, replacing the old file whole and only once everything is
// on disk, permissions and symbolic links kept, and every failure leaving the old
// file exactly as it was with no new file left behind.
#include "console/files/line_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/base/program_exit.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/line_file_fixtures.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/read_to_end.h"
#include "tests/support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using console::FileFailure;
using console::LineFiles;
using testing_support::entries;
using testing_support::failureOf;
using testing_support::fileContents;
using testing_support::TemporaryDirectory;
using testing_support::writeBytes;
using testing_support::writeFile;

// Saves line files in temporary directories and checks the target, its backup and the directory's
// list of names afterwards. A save runs through openForOutput, writeLine and closeFile on one
// channel, and the old text gives way to the new at the close. The failure tests share a pattern:
// put known bytes in place, provoke an error, then require the same bytes and the same names,
// which also reveals a temporary file left behind. Resource limits are set in a forked child,
// while full and read-only disks are mounted file systems.
constexpr int kChannel = 1;
constexpr const char* kName = "out.txt";
constexpr const char* kBackupName = "out.txt.bak";

// In octal, as chmod takes them.
std::string octal(mode_t bits) {
  std::ostringstream text;
  text << std::oct << bits;
  return text.str();
}

std::string permissionBits(const fs::path& file) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) {
    return "no file";
  }
  // The mask drops the file type but keeps the set-ID and sticky bits beside the nine permission
  // bits, so 04755 is not mistaken for 0755.
  return octal(status.st_mode & 07777);
}

// More than the files buffer at once, so writes also happen before the close.
std::vector<std::string> manyLines() {
  // 200 lines of 100 characters and CR LF make 20,400 bytes, well past the 1024-byte limit used
  // further down. The letters run from a to z and start again, so neighbouring lines differ and a
  // lost or swapped one shows.
  constexpr int kCount = 200;
  std::vector<std::string> lines;
  lines.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    lines.push_back(std::string(100, static_cast<char>('a' + i % 26)));
  }
  return lines;
}

const std::string kOldBytes = "old first line\r\nold second line\r\n";

class LineFileTest : public ::testing::Test {
 protected:
  [[nodiscard]] fs::path target() const { return dir.path() / kName; }
  [[nodiscard]] fs::path backup() const { return dir.path() / kBackupName; }

  // Must stay ahead of files: members are built in the order they are declared, and files needs
  // this path. In reverse, files is destroyed while the directory still exists.
  TemporaryDirectory dir{"line_file_test"};
  LineFiles files{dir.path()};
};

TEST_F(LineFileTest, EndsEveryLineWithCrLfOneBytePerCharacterNothingAfter) {
  // Covers an empty line, outer spaces, bytes above 0x7F that must not grow into several bytes,
  // and one long line.
  std::vector<std::string> lines{"first", "", "  spaced  ", "\xB0\xDB high bytes",
                                 std::string(300, '=')};
  const std::vector<std::string> more = manyLines();
  lines.insert(lines.end(), more.begin(), more.end());

  writeFile(files, kName, lines);

  const std::string bytes = fileContents(target()).value_or("");
  EXPECT_EQ(bytes, testing_support::crLfText(lines));
  // 0x1A is the character that ends a text file for DOS; none may be added after the last line.
  EXPECT_EQ(bytes.find('\x1A'), std::string::npos);
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{kName});
}

TEST_F(LineFileTest, ReplacesALongerFileWholeKeepingTheOldOneAsTheBackup) {
  // The old file is far longer than the 5 bytes of the new one, so any x left in the target would
  // show that it was not replaced whole.
  writeBytes(target(), std::string(5000, 'x'));
  writeBytes(backup(), "an older backup");
  writeFile(files, kName, {"new"});
  EXPECT_EQ(fileContents(target()), "new\r\n");
  EXPECT_EQ(fileContents(backup()), std::string(5000, 'x'));
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{kName, kBackupName}));
  EXPECT_TRUE(files.warnings().empty());
}

TEST_F(LineFileTest, ANewFileHasNoBackup) {
  writeFile(files, kName, {"new"});
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{kName});
}

// What a save killed on the way leaves: its new file, named after its process.
TEST_F(LineFileTest, RemovesTheNewFilesOfGoneProcessesOnlyOfTheSameFile) {
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // process.
    _exit(0);
  }
  // Until it is waited for, an ended child still holds its process number and can look alive. Only
  // after this call does the number stand for a process that is gone.
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string gone = std::to_string(child);
  // The parent of the test process is still running, so a new file bearing its number may belong
  // to a save in progress and must stay.
  const std::string running = std::to_string(getppid());
  // Each name misses the pattern in one way: a live process, another file, an x before the number,
  // or no leading dot.
  const std::set<std::string> kept{"." + std::string(kName) + "." + running, ".other.txt." + gone,
                                   "." + std::string(kName) + ".x" + gone,
                                   std::string(kName) + "." + gone};
  for (const std::string& name : kept) {
    writeBytes(dir.path() / name, "kept");
  }
  writeBytes(dir.path() / ("." + std::string(kName) + "." + gone), "abandoned");
  writeBytes(dir.path() / ("." + std::string(kBackupName) + "." + gone), "abandoned");

  writeFile(files, kName, {"new"});

  std::set<std::string> expected = kept;
  expected.insert(kName);
  EXPECT_EQ(entries(dir.path()), expected);
}

// A new file gets 0666 less the umask, so umask 027 gives 0640. An existing file keeps its own
// bits whatever the umask: 0666 stays 0666 even under 077.
struct PermissionCase {
  const char* name;
  std::optional<mode_t> oldBits;  // none: the file is new
  mode_t umask;
  mode_t expected;
};

// GoogleTest finds this overload through the argument's type and prints the name in its messages;
// without it the struct would appear as raw bytes.
void PrintTo(const PermissionCase& c, std::ostream* out) {
  *out << c.name;
}

class LineFilePermissions : public LineFileTest,
                            public ::testing::WithParamInterface<PermissionCase> {};

// As an ordinary user, whose writes clear set-ID bits that are already there.
TEST_P(LineFilePermissions, KeepsTheOldFilesBitsOrFollowsTheUmask) {
  const PermissionCase& c = GetParam();
  const std::string bits = testing_support::asOrdinaryUser(dir.path(), [&] {
    if (c.oldBits) {
      writeBytes(target(), kOldBytes);
      // The bits are set after the contents are written, because an ordinary user's write would
      // clear the set-ID bits again.
      if (chmod(target().c_str(), *c.oldBits) != 0) {
        return std::string{"chmod failed"};
      }
    }
    // Set only once the old file is prepared, so that it bears on the save alone.
    umask(c.umask);
    LineFiles own{dir.path()};
    writeFile(own, kName, {"new"});
    return permissionBits(target());
  });
  EXPECT_EQ(bits, octal(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, LineFilePermissions,
                         ::testing::Values(PermissionCase{"NewFile", std::nullopt, 022, 0644},
                                           PermissionCase{"NewFileStricterUmask", std::nullopt, 027,
                                                          0640},
                                           PermissionCase{"OwnerOnly", 0600, 022, 0600},
                                           PermissionCase{"WiderThanUmask", 0666, 077, 0666},
                                           PermissionCase{"SetUserId", 04755, 022, 04755},
                                           PermissionCase{"SetGroupId", 02750, 022, 02750}),
                         [](const auto& info) { return std::string{info.param.name}; });

class LineFileLinks : public LineFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LineFileLinks, WritesThroughTheLinkAndKeepsIt) {
  const bool targetExists = GetParam();
  fs::create_directory(dir.path() / "real");
  // Builds a chain of two links, out.txt to hop.txt to real/file.txt. A relative link is resolved
  // from the directory that holds it, so the save has to follow both steps before it knows where
  // to put the new file.
  fs::create_symlink("real/file.txt", dir.path() / "hop.txt");
  fs::create_symlink("hop.txt", target());
  if (targetExists) {
    writeBytes(dir.path() / "real" / "file.txt", kOldBytes);
  }

  writeFile(files, kName, {"new"});

  EXPECT_EQ(fs::read_symlink(target()), "hop.txt");
  EXPECT_EQ(fs::read_symlink(dir.path() / "hop.txt"), "real/file.txt");
  EXPECT_EQ(fileContents(dir.path() / "real" / "file.txt"), "new\r\n");
  // The backup belongs beside the real file and takes that file's name, not the link's. With no
  // old target there is nothing to back up.
  const std::set<std::string> expected = targetExists
                                             ? std::set<std::string>{"file.txt", "file.txt.bak"}
                                             : std::set<std::string>{"file.txt"};
  EXPECT_EQ(entries(dir.path() / "real"), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineFileLinks, ::testing::Bool(), [](const auto& info) {
  return info.param ? "ExistingTarget" : "MissingTarget";
});

TEST_F(LineFileTest, AChannelNeverClosedLeavesTheOldFile) {
  writeBytes(target(), kOldBytes);
  {
    // The inner scope destroys this object while its channel is still open. That must discard the
    // unfinished text and remove its temporary file, not complete the save.
    LineFiles abandoned{dir.path()};
    abandoned.openForOutput(kName, kChannel);
    abandoned.writeLine(kChannel, "new");
  }
  EXPECT_EQ(fileContents(target()), kOldBytes);
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{kName});
}

TEST_F(LineFileTest, LocationNamesTheFailingCall) {
  // A directory under the target's name makes each open fail and is not changed by it, so the same
  // call can be repeated.
  fs::create_directory(target());
  const auto locationOf = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const FileFailure& failure) {
      return failure.location();
    }
    return std::string{"no failure"};
  };
  // The two lambdas read the same but are separate places in the source. The location must stay
  // the same when one of them is repeated and differ between the two.
  const auto oneCall = [&] { files.openForOutput(kName, kChannel); };
  const auto otherCall = [&] { files.openForOutput(kName, kChannel); };

  const std::string location = locationOf(oneCall);
  EXPECT_TRUE(std::regex_match(location, std::regex{"[0-9A-F]{4}:[0-9A-F]{4}"})) << location;
  EXPECT_EQ(locationOf(oneCall), location);
  EXPECT_NE(locationOf(otherCall), location);
}

// Hooks that end the program at the last moment before the file is replaced, as an
// ending signal that came during the save does, and note whether the file was replaced.
class EndingHooks : public console::ReplaceHooks {
 public:
  enum class End { kBeforeReplacing, kNever };
  explicit EndingHooks(End end) : end_(end) {}
  void beforeFileReplaced() override {
    if (end_ == End::kBeforeReplacing) {
      // 128 plus the signal number is the status a shell reports for a program ended by that
      // signal.
      throw console::ProgramExit{128 + SIGTERM, {}};
    }
  }
  void fileReplaced() override { replaced = true; }
  bool replaced = false;

 private:
  End end_;
};

TEST_F(LineFileTest, AnEndingBeforeTheReplaceCancelsTheSaveLeavingOldFileAndBackup) {
  writeBytes(target(), kOldBytes);
  writeBytes(backup(), "an older backup");
  // Declared before the LineFiles that calls it, so that it outlives that object and its flag can
  // be read after the save.
  EndingHooks hooks{EndingHooks::End::kBeforeReplacing};
  LineFiles ending{dir.path(), hooks};
  EXPECT_THROW(writeFile(ending, kName, manyLines()), console::ProgramExit);
  EXPECT_FALSE(hooks.replaced);
  EXPECT_EQ(fileContents(target()), kOldBytes);
  // The old text may not move into the backup before the hook has been heard: a cancelled save
  // that had already done so would lose the older backup.
  EXPECT_EQ(fileContents(backup()), "an older backup");
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{kName, kBackupName}));
}

TEST_F(LineFileTest, TheHooksHearOfTheReplaceOnceTheFileHasItsNewText) {
  EndingHooks hooks{EndingHooks::End::kNever};
  LineFiles hearing{dir.path(), hooks};
  // The three steps are called one by one so that the flag can be checked between the last line
  // and the close, which is where the replacement happens.
  hearing.openForOutput(kName, kChannel);
  hearing.writeLine(kChannel, "new");
  EXPECT_FALSE(hooks.replaced);
  hearing.closeFile(kChannel);
  EXPECT_TRUE(hooks.replaced);
  EXPECT_EQ(fileContents(target()), "new\r\n");
}

// A shared door folder: the operator may write credit.cnf but create nothing beside it.
// The old text is copied to the operator's own state folder first, where it can be.
class LineFileInPlace : public LineFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LineFileInPlace, AFolderThatTakesNoNewFileGetsTheWritableFileRewrittenInPlace) {
  const bool stateWritable = GetParam();
  const TemporaryDirectory state{"line_file_state"};
  const fs::path copy = state.path() / "paysetup" / kBackupName;
  // The doubled text is 66 bytes against 5 for the new one, so a rewrite in place that did not cut
  // the file short would leave old bytes at its end.
  writeBytes(target(), kOldBytes + kOldBytes);
  writeBytes(backup(), "an older backup");
  fs::permissions(target(), fs::perms(0666));
  fs::permissions(state.path(), fs::perms(stateWritable ? 0777 : 0555));
  const std::string outcome = testing_support::asOrdinaryUser(dir.path(), [&] {
    // Without write permission on the folder nothing can be created or renamed in it, yet a file
    // in it that is itself writable can still be opened and rewritten.
    fs::permissions(dir.path(), fs::perms(0555));
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    LineFiles shared{dir.path()};
    // The result and the warnings are joined into one string, since the callback hands back a
    // single text: either the failure message or "saved", then one line for each warning.
    std::string saved = failureOf([&] { writeFile(shared, kName, {"new"}); }).value_or("saved");
    for (const std::string& warning : shared.warnings()) {
      saved += "\n" + warning;
    }
    return saved;
  });
  // Write permission has to come back before the directory is cleaned up, because an ordinary user
  // cannot delete entries from a folder without it.
  fs::permissions(dir.path(), fs::perms(0755));

  const std::string inPlace = "saved\n" + std::string(kName) +
                              " is saved, but in place: its folder takes no new file, so its old "
                              "text ";
  if (stateWritable) {
    EXPECT_EQ(outcome, inPlace + "is kept as " + copy.string() + ", not as " + kBackupName);
    EXPECT_EQ(fileContents(copy), kOldBytes + kOldBytes);
  } else {
    EXPECT_EQ(outcome, inPlace + "could not be kept as " + kBackupName + ", nor as " +
                           copy.string() + " (Path/File access error)");
  }
  EXPECT_EQ(fileContents(target()), "new\r\n");
  EXPECT_EQ(fileContents(backup()), "an older backup");
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{kName, kBackupName}));
}

INSTANTIATE_TEST_SUITE_P(StateFolder, LineFileInPlace, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Writable" : "ReadOnly"; });

struct RefusedOpenCase {
  const char* name;
  std::function<void(const fs::path& directory)> prepare;
  std::string fileName;
  std::optional<fs::path> oldFile;  // holds kOldBytes, which must survive
  std::string message;
};

void PrintTo(const RefusedOpenCase& c, std::ostream* out) {
  *out << c.name;
}

class LineFileRefusedOpen : public LineFileTest,
                            public ::testing::WithParamInterface<RefusedOpenCase> {};

TEST_P(LineFileRefusedOpen, ReportsAndLeavesEverythingAsItWas) {
  const RefusedOpenCase& c = GetParam();
  c.prepare(dir.path());
  const std::set<std::string> before = entries(dir.path());

  // Only the open is called: the refusal has to come there, before a line is written.
  EXPECT_EQ(failureOf([&] { files.openForOutput(c.fileName, kChannel); }), c.message);

  EXPECT_EQ(entries(dir.path()), before);
  if (c.oldFile) {
    EXPECT_EQ(fileContents(dir.path() / *c.oldFile), kOldBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineFileRefusedOpen,
    ::testing::Values(
        // Root may write any file; a file without write permission is refused all the same.
        RefusedOpenCase{"ReadOnlyFile",
                        [](const fs::path& d) {
                          writeBytes(d / kName, kOldBytes);
                          fs::permissions(d / kName, fs::perms(0444));
                        },
                        kName, kName, "Path/File access error"},
        RefusedOpenCase{"DirectoryOfThatName",
                        [](const fs::path& d) {
                          // The target's name is taken by a directory, and the file inside it
                          // shows that its contents were left alone.
                          fs::create_directory(d / kName);
                          writeBytes(d / kName / "inside", kOldBytes);
                        },
                        kName, fs::path{kName} / "inside", "Path/File access error"},
        RefusedOpenCase{"MissingDirectory", [](const fs::path&) {}, "missing/out.txt", std::nullopt,
                        "Path not found"},
        RefusedOpenCase{"FileInPlaceOfDirectory",
                        [](const fs::path& d) { writeBytes(d / "plain", kOldBytes); },
                        "plain/out.txt", "plain", "Path not found"}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST(LineFileWorkingDirectory, RemovedWorkingDirectoryIsPathNotFound) {
  const fs::path home = fs::current_path();
  TemporaryDirectory parent{"line_file_test"};
  const fs::path gone = parent.path() / "gone";
  fs::create_directory(gone);
  // The process enters the directory and then removes it, so "." still names its working directory
  // but no file can be created there.
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);

  LineFiles files{"."};
  const std::optional<std::string> message = failureOf([&] { writeFile(files, kName, {"new"}); });

  // Goes back before the checks, so that the tests that follow do not start in a directory that no
  // longer exists.
  ASSERT_EQ(chdir(home.c_str()), 0);
  EXPECT_EQ(message, "Path not found");
  EXPECT_TRUE(entries(parent.path()).empty());
}

// Failures provoked by a resource limit, set in a child process so that the limit
// cannot reach the test itself.
struct LimitCase {
  const char* name;
  std::function<void()> limit;
  std::string message;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << c.name;
}

void limitFileSize() {
  signal(SIGXFSZ, SIG_IGN);  // writes past the limit then fail with EFBIG
  // Both the soft and the hard limit are 1024 bytes, which the 20,400 bytes of manyLines exceed
  // during the save.
  const rlimit small{1024, 1024};
  setrlimit(RLIMIT_FSIZE, &small);
}

void limitDescriptors() {
  // open returns the lowest free number, and the limit is one above the highest number allowed. If
  // next is 5, descriptors 0 to 4 keep working and no further one can be opened.
  const int next = open("/dev/null", O_RDONLY);
  close(next);
  const rlimit none{static_cast<rlim_t>(next), static_cast<rlim_t>(next)};
  setrlimit(RLIMIT_NOFILE, &none);
}

class LineFileLimits : public LineFileTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LineFileLimits, ReportsAndLeavesTheOldFile) {
  const LimitCase& c = GetParam();
#ifdef VPTR_CHECKS_NEED_DESCRIPTORS
  if (std::string_view(c.name) == "Descriptors") {
    GTEST_SKIP() << "the sanitizer's checks need free descriptors";
  }
#endif
  writeBytes(target(), kOldBytes);
  // The child has its own copy of memory, so its message must travel through a pipe. It is opened
  // before the fork and the limit, when descriptors are still to be had.
  int pipeEnds[2] = {-1, -1};
  ASSERT_EQ(pipe(pipeEnds), 0);

  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    close(pipeEnds[0]);
    c.limit();
    const std::string message =
        failureOf([&] { writeFile(files, kName, manyLines()); }).value_or("no failure");
    const bool sent =
        write(pipeEnds[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
    _exit(sent ? 0 : 1);
  }
  // The parent has to close its own copy of the writing end, or the read below would never reach
  // the end of the data.
  close(pipeEnds[1]);
  const std::string message = testing_support::readToEnd(pipeEnds[0]);
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);

  EXPECT_EQ(message, c.message);
  EXPECT_EQ(fileContents(target()), kOldBytes);
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{kName});
}

INSTANTIATE_TEST_SUITE_P(Cases, LineFileLimits,
                         ::testing::Values(LimitCase{"FileSize", limitFileSize, "Disk full"},
                                           LimitCase{"Descriptors", limitDescriptors,
                                                     "Too many files"}),
                         [](const auto& info) { return std::string{info.param.name}; });

// Real full and read-only file systems: a small tmpfs, where mounting is allowed.
struct FileSystemCase {
  const char* name;
  const char* options;
  // Brings the mounted file system into the state of the case after the old file exists.
  std::function<void(const fs::path& mountPoint)> exhaust;
  std::string message;
};

void PrintTo(const FileSystemCase& c, std::ostream* out) {
  *out << c.name;
}

void fillWithData(const fs::path& mountPoint) {
  const int descriptor = open((mountPoint / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
  const std::string block(4096, 'f');
  // Writes until the file system refuses more. The filler file stays, so the space remains used
  // during the save.
  while (write(descriptor, block.data(), block.size()) > 0) {
  }
  close(descriptor);
}

void fillWithFiles(const fs::path& mountPoint) {
  // Empty files use up inodes but no data blocks, so the loop ends when no further file can be
  // created although there is still room for data.
  for (int i = 0;; ++i) {
    const int descriptor =
        open((mountPoint / ("empty" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT, 0644);
    if (descriptor < 0) {
      return;
    }
    close(descriptor);
  }
}

void remountReadOnly(const fs::path& mountPoint) {
  // A remount changes the flags of the file system already mounted there, so the old file and its
  // backup stay in place.
  ASSERT_EQ(mount("none", mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
}

class LineFileFileSystems : public ::testing::TestWithParam<FileSystemCase> {
 protected:
  void SetUp() override {
    // Mounting needs privileges that the test process may lack; the case is then skipped, not
    // failed.
    if (mount("tmpfs", dir.path().c_str(), "tmpfs", 0, GetParam().options) != 0) {
      GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    }
    mounted = true;
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp skipped the test, so the flag prevents unmounting
    // something that was never mounted. TearDown also runs before dir is destroyed, which leaves a
    // plain directory to remove.
    if (mounted) {
      umount2(dir.path().c_str(), MNT_DETACH);
    }
  }

  TemporaryDirectory dir{"line_file_test"};
  bool mounted = false;
};

TEST_P(LineFileFileSystems, ReportsAndLeavesTheOldFile) {
  const FileSystemCase& c = GetParam();
  const fs::path target = dir.path() / kName;
  writeBytes(target, kOldBytes);
  writeBytes(dir.path() / kBackupName, "an older backup");
  c.exhaust(dir.path());
  // Listed after exhaust, so the filler files count among the names that must be unchanged.
  const std::set<std::string> before = entries(dir.path());

  LineFiles files{dir.path()};
  EXPECT_EQ(failureOf([&] { writeFile(files, kName, manyLines()); }), c.message);

  EXPECT_EQ(fileContents(target), kOldBytes);
  EXPECT_EQ(fileContents(dir.path() / kBackupName), "an older backup");
  EXPECT_EQ(entries(dir.path()), before);
}

// The first two cases meet the same ENOSPC at different stages. With the data blocks full, the new
// file can still be created and its writes fail, giving "Disk full"; with no inode left the
// creation itself fails, giving "Too many files".
INSTANTIATE_TEST_SUITE_P(
    Cases, LineFileFileSystems,
    ::testing::Values(FileSystemCase{"DiskFull", "size=64k", fillWithData, "Disk full"},
                      FileSystemCase{"NoFileLeft", "nr_inodes=8", fillWithFiles, "Too many files"},
                      FileSystemCase{"ReadOnly", "size=64k", remountReadOnly, "Permission denied"}),
    [](const auto& info) { return std::string{info.param.name}; });

}  // namespace
