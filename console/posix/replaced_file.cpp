// Line files on POSIX: the new text goes to a hidden file beside the target, reaches
// the disk (fsync) and takes the target's name by rename; the old file is kept as the
// .bak through a second name (a hard link) or, where the file system has none, a copy.
#include "console/files/replaced_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "console/files/save_policy.h"
#include "console/posix/file_error_from_errno.h"

namespace console {

namespace {

[[noreturn]] void throwError(int error, FileStage stage) {
  throw ReplaceError{fileErrorFromErrno(error, stage)};
}

[[noreturn]] void throwErrno(FileStage stage) {
  throwError(errno, stage);
}

constexpr std::size_t kReadChunk = 8192;
// As many symbolic links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kWriteBits = 0222;

struct Target {
  std::filesystem::path path;
  std::optional<struct stat> existing;
};

// The file that is really replaced: a symbolic link is followed to its final target,
// so the link itself stays.
Target resolveTarget(std::filesystem::path path) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
      if (errno == ENOENT) {
        return {path, std::nullopt};
      }
      throwErrno(FileStage::kCreating);
    }
    if (!S_ISLNK(status.st_mode)) {
      return {path, status};
    }
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(path, error);
    if (error) {
      throwError(error.value(), FileStage::kCreating);
    }
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  throwError(ELOOP, FileStage::kCreating);
}

// A file without any write permission counts as read-only even for root; one that
// has them must also be writable by this process (PosixSaveHost::writeRefusal).
TargetState stateOf(const Target& target) {
  if (!target.existing) {
    return {};
  }
  const mode_t mode = target.existing->st_mode;
  return {.type = S_ISDIR(mode)   ? std::filesystem::file_type::directory
                  : S_ISREG(mode) ? std::filesystem::file_type::regular
                                  : std::filesystem::file_type::unknown,
          .writable = (mode & kWriteBits) != 0};
}

// The system calls of a save, which the portable rules take in their order; the
// target resolved and the new file's descriptor stay here for the later steps.
class PosixSaveHost final : public SaveHost {
 public:
  [[nodiscard]] SaveTarget resolve(const std::filesystem::path& file) override {
    resolved_ = resolveTarget(file);
    struct stat backup {};
    const bool backupFound = lstat(backupOf(resolved_.path).c_str(), &backup) == 0;
    return {.path = resolved_.path,
            .state = stateOf(resolved_),
            .backup = !backupFound              ? std::filesystem::file_type::not_found
                      : S_ISDIR(backup.st_mode) ? std::filesystem::file_type::directory
                                                : std::filesystem::file_type::regular};
  }

  [[nodiscard]] std::unique_ptr<ReplacedFile> steps(const SaveTarget& target, SaveOpening opening,
                                                    const BackupPlan& backup) override;

  [[nodiscard]] ProcessId processId() const override { return static_cast<ProcessId>(getpid()); }

  // A number beyond any process id names no process (and must not become a negative
  // one, which would name a process group).
  [[nodiscard]] bool processHasGone(ProcessId process) const override {
    if (process > static_cast<ProcessId>(std::numeric_limits<pid_t>::max())) {
      return true;
    }
    return kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
  }

  Creation createNew(const std::filesystem::path& file) override {
    descriptor_ = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor_ >= 0) {
      return Creation::kCreated;
    }
    error_ = errno;
    return error_ == EEXIST ? Creation::kNameTaken : Creation::kFailed;
  }

  void removeFile(const std::filesystem::path& file) override { unlink(file.c_str()); }

  [[nodiscard]] std::vector<FolderEntry> folderEntries(
      const std::filesystem::path& folder) override {
    DIR* const listing = opendir(folder.c_str());
    if (listing == nullptr) {
      throwErrno(FileStage::kCreating);
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closing{listing, closedir};
    std::vector<FolderEntry> found;
    for (;;) {
      errno = 0;
      const dirent* const entry = readdir(listing);
      if (entry == nullptr) {
        if (errno != 0) {
          throwErrno(FileStage::kCreating);
        }
        return found;
      }
      struct stat status {};
      const bool plain =
          fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(status.st_mode);
      found.push_back({.name = entry->d_name, .plainFile = plain});
    }
  }

  [[nodiscard]] std::optional<FileError> writeRefusal(
      const std::filesystem::path& target) override {
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      return fileErrorFromErrno(errno, FileStage::kCreating);
    }
    return std::nullopt;
  }

  [[nodiscard]] bool folderTakesNoNewFile() const override {
    return error_ == EACCES || error_ == EPERM;
  }

  [[nodiscard]] FileError creationError() const override {
    return fileErrorFromErrno(error_, FileStage::kCreating);
  }

  PosixSaveHost() = default;
  PosixSaveHost(const PosixSaveHost&) = delete;
  PosixSaveHost& operator=(const PosixSaveHost&) = delete;
  ~PosixSaveHost() override {
    if (descriptor_ >= 0) {
      close(descriptor_);  // a new file whose save never got to its steps
    }
  }

 private:
  Target resolved_;
  int descriptor_ = -1;
  int error_ = 0;
};

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (descriptor_ >= 0) {
      close(descriptor_);
    }
  }
  [[nodiscard]] int get() const { return descriptor_; }

 private:
  int descriptor_;
};

void writeAllAt(int descriptor, std::string_view bytes) {
  off_t offset = 0;
  while (!bytes.empty()) {
    const ssize_t result = pwrite(descriptor, bytes.data(), bytes.size(), offset);
    if (result < 0) {
      if (errno == EINTR) {
        continue;
      }
      throwErrno(FileStage::kWriting);
    }
    bytes.remove_prefix(static_cast<std::size_t>(result));
    offset += result;
  }
}

// The whole text of an open file, from its start.
std::string readAllAt(int descriptor) {
  std::string text;
  std::array<char, kReadChunk> buffer{};
  for (;;) {
    const ssize_t count =
        pread(descriptor, buffer.data(), buffer.size(), static_cast<off_t>(text.size()));
    if (count == 0) {
      return text;
    }
    if (count < 0 && errno != EINTR) {
      throwErrno(FileStage::kWriting);
    }
    text.append(buffer.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
  }
}

// The old text, for a copy where the file system has no second names.
std::optional<std::string> readWhole(const std::filesystem::path& file) {
  const Descriptor input{open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (input.get() < 0) {
    return std::nullopt;
  }
  std::string text;
  std::array<char, kReadChunk> buffer{};
  for (;;) {
    const ssize_t count = read(input.get(), buffer.data(), buffer.size());
    if (count == 0) {
      return text;
    }
    if (count < 0 && errno != EINTR) {
      return std::nullopt;
    }
    text.append(buffer.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
  }
}

// The file's permission bits, given after its last write: a write by a process that may
// not keep them clears the set-user-ID and set-group-ID bits.
void applyMode(int descriptor, mode_t mode) {
  if (fchmod(descriptor, mode & kPermissionBits) != 0) {
    throwErrno(FileStage::kCreating);
  }
}

void syncToDisk(int descriptor) {
  if (fsync(descriptor) != 0) {
    throwErrno(FileStage::kWriting);
  }
}

// The text from the start, cut to its length; not yet synced.
void writeWhole(int descriptor, std::string_view text) {
  writeAllAt(descriptor, text);
  if (ftruncate(descriptor, static_cast<off_t>(text.size())) != 0) {
    throwErrno(FileStage::kWriting);
  }
}

std::size_t writeSome(int descriptor, std::string_view bytes) {
  for (;;) {
    const ssize_t result = write(descriptor, bytes.data(), bytes.size());
    if (result >= 0) {
      return static_cast<std::size_t>(result);
    }
    if (errno != EINTR) {
      throwErrno(FileStage::kWriting);
    }
  }
}

// The old file under a temporary name beside it, until the new one has taken its
// place: a second name for the same file where the file system has them, a copy
// where it has not.
std::filesystem::path holdOldFile(const std::filesystem::path& target) {
  std::filesystem::path kept = temporaryFor(backupOf(target), static_cast<ProcessId>(getpid()));
  unlink(kept.c_str());
  if (link(target.c_str(), kept.c_str()) == 0) {
    return kept;
  }
  if (errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP && errno != ENOTSUP) {
    throwErrno(FileStage::kWriting);
  }
  const std::optional<std::string> old = readWhole(target);
  if (!old) {
    throwErrno(FileStage::kWriting);
  }
  const Descriptor copy{open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
  if (copy.get() < 0) {
    throwErrno(FileStage::kCreating);
  }
  try {
    writeWhole(copy.get(), *old);
    struct stat status {};
    if (stat(target.c_str(), &status) == 0) {
      applyMode(copy.get(), status.st_mode);
    }
    syncToDisk(copy.get());
  } catch (const ReplaceError&) {
    unlink(kept.c_str());
    throw;
  }
  return kept;
}

// The user's state folder: $XDG_STATE_HOME, or ~/.local/state. Only an absolute path
// counts.
std::optional<std::filesystem::path> userStateFolder() {
  const auto absolute = [](const char* value) { return value != nullptr && value[0] == '/'; };
  if (const char* state = std::getenv("XDG_STATE_HOME"); absolute(state)) {
    return std::filesystem::path{state};
  }
  if (const char* home = std::getenv("HOME"); absolute(home)) {
    return std::filesystem::path{home} / ".local" / "state";
  }
  return std::nullopt;
}

// The text as a file of the user's own, on the disk.
std::optional<FileError> writeCopy(const std::filesystem::path& file, std::string_view text) {
  std::error_code folder;
  if (std::filesystem::create_directories(file.parent_path(), folder); folder) {
    return fileErrorFromErrno(folder.value(), FileStage::kCreating);
  }
  const Descriptor copy{
      open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (copy.get() < 0) {
    return fileErrorFromErrno(errno, FileStage::kCreating);
  }
  try {
    writeAllAt(copy.get(), text);
    syncToDisk(copy.get());
  } catch (const ReplaceError& failure) {
    return failure.error;
  }
  return std::nullopt;
}

// Makes the rename itself survive a crash.
std::optional<FileError> syncDirectory(const std::filesystem::path& directory) {
  const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    return fileErrorFromErrno(errno, FileStage::kWriting);
  }
  const int synced = fsync(descriptor);
  const int error = errno;
  close(descriptor);
  if (synced != 0) {
    return fileErrorFromErrno(error, FileStage::kWriting);
  }
  return std::nullopt;
}

class PosixReplacedFile final : public ReplacedFile {
 public:
  PosixReplacedFile(const Target& target, std::filesystem::path temporary, int descriptor,
                    const BackupPlan& backup)
      : target_(target.path),
        temporary_(std::move(temporary)),
        descriptor_(descriptor),
        existed_(target.existing.has_value()),
        backup_(backup) {}
  // The rewrite in place: no new file.
  explicit PosixReplacedFile(const Target& target)
      : target_(target.path), existed_(true), writing_(Writing::kInPlace) {}
  ~PosixReplacedFile() override {
    if (descriptor_ >= 0) {
      close(descriptor_);
    }
    for (const std::filesystem::path& leftOver : {temporary_, keptOld_}) {
      if (!leftOver.empty()) {
        unlink(leftOver.c_str());
      }
    }
  }
  PosixReplacedFile(const PosixReplacedFile&) = delete;
  PosixReplacedFile& operator=(const PosixReplacedFile&) = delete;

  [[nodiscard]] Writing writing() const override { return writing_; }
  [[nodiscard]] const std::filesystem::path& target() const override { return target_; }

  // The new file takes over the old one's owner, where we may set it (only root can
  // give a file away), and its permissions once its text is written (makeDurable).
  void keepAttributes(const struct stat& old) {
    std::ignore = fchown(descriptor_, old.st_uid, old.st_gid);
    mode_ = old.st_mode;
  }

  void write(std::string_view bytes) override {
    writeAll(bytes, [this](std::string_view rest) { return writeSome(descriptor_, rest); });
  }

  void makeDurable() override {
    if (mode_) {
      applyMode(descriptor_, *mode_);
    }
    syncToDisk(descriptor_);
    // Closed even when close reports an error, so it is not closed twice.
    if (close(std::exchange(descriptor_, -1)) != 0) {
      throwErrno(FileStage::kWriting);
    }
  }

  void keepOldFile() override {
    if (existed_ && backup_.keeping == BackupPlan::Keeping::kKeep) {
      keptOld_ = holdOldFile(target_);
    }
  }

  void putInPlace() override {
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
      throwErrno(FileStage::kWriting);
    }
    temporary_.clear();
  }

  // Should the rename fail, the old text stays under its temporary name, which a later
  // save clears once this process has gone.
  std::optional<FileError> finishBackup() override {
    if (keptOld_.empty()) {
      return existed_ ? backup_.warning : std::nullopt;
    }
    const std::filesystem::path kept = std::exchange(keptOld_, {});
    if (rename(kept.c_str(), backupOf(target_).c_str()) != 0) {
      return fileErrorFromErrno(errno, FileStage::kWriting);
    }
    return std::nullopt;
  }

  std::optional<FileError> syncFolder() override { return syncDirectory(directoryOf(target_)); }

  void openInPlace() override {
    descriptor_ = open(target_.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor_ < 0) {
      throwErrno(FileStage::kCreating);
    }
    old_ = readAllAt(descriptor_);
  }

  std::optional<std::filesystem::path> stateFolder() const override { return userStateFolder(); }

  std::optional<FileError> writeOldText(const std::filesystem::path& copy) override {
    return writeCopy(copy, old_);
  }

  // The new text over the old from the start, then cut to its length.
  void rewriteInPlace(std::string_view text) override {
    writeWhole(descriptor_, text);
    syncToDisk(descriptor_);
  }

  bool restoreOldText() override {
    try {
      writeWhole(descriptor_, old_);
      syncToDisk(descriptor_);
    } catch (const ReplaceError&) {
      return false;
    }
    return true;
  }

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // the new file until it takes the target's name
  int descriptor_ = -1;              // the new file's, or the target's when rewritten
  bool existed_;                     // there is an old file to keep as the .bak
  BackupPlan backup_;
  std::optional<mode_t> mode_;  // the old file's, for the new one
  Writing writing_ = Writing::kReplace;
  std::filesystem::path keptOld_;  // the old file under a temporary name, until the .bak
  std::string old_;                // the old text, while it is rewritten in place
};

std::unique_ptr<ReplacedFile> PosixSaveHost::steps(const SaveTarget& /*target*/,
                                                   SaveOpening opening, const BackupPlan& backup) {
  if (opening.writing == SaveOpening::Writing::kInPlace) {
    return std::make_unique<PosixReplacedFile>(resolved_);
  }
  auto replaced = std::make_unique<PosixReplacedFile>(resolved_, std::move(opening.temporary),
                                                      std::exchange(descriptor_, -1), backup);
  if (resolved_.existing) {
    replaced->keepAttributes(*resolved_.existing);
  }
  return replaced;
}

}  // namespace

std::unique_ptr<SaveHost> newSaveHost() {
  return std::make_unique<PosixSaveHost>();
}

}  // namespace console
