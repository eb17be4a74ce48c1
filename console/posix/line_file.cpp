#include "console/line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "console/posix/file_error_from_errno.h"

namespace console {

namespace {

struct SystemError {
  int error;
  FileStage stage;
};

FileError kindOf(const SystemError& failure) {
  return fileErrorFromErrno(failure.error, failure.stage);
}

[[noreturn]] void throwErrno(FileStage stage) {
  throw SystemError{errno, stage};
}

// Lines are collected up to this size before they are written out.
constexpr std::size_t kWriteChunk = 8192;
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
      throw SystemError{error.value(), FileStage::kCreating};
    }
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  throw SystemError{ELOOP, FileStage::kCreating};
}

// An existing file is replaced only when it could have been opened for writing. A
// file without any write permission counts as read-only even for root, and only a
// regular file is replaced: renaming over a device or pipe would destroy the node.
void checkReplaceable(const Target& target) {
  if (!target.existing) {
    return;
  }
  const mode_t mode = target.existing->st_mode;
  if (S_ISDIR(mode)) {
    throw SystemError{EISDIR, FileStage::kCreating};
  }
  if (!S_ISREG(mode) || (mode & kWriteBits) == 0) {
    throw SystemError{EACCES, FileStage::kCreating};
  }
  if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
    throwErrno(FileStage::kCreating);
  }
}

std::filesystem::path directoryOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path{"."};
}

// The new file beside the target, hidden and named after this process, so that the
// rename that puts it in place stays within one directory and a save that was killed
// can be told from one that is still running.
std::filesystem::path temporaryFor(const std::filesystem::path& file) {
  return directoryOf(file) / ("." + file.filename().string() + "." + std::to_string(getpid()));
}

bool isProcessId(std::string_view text) {
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A killed save leaves its new file behind. Those of the same file whose process has
// gone are removed; nothing else is touched.
void removeAbandonedTemporaries(const std::filesystem::path& file) {
  const std::string prefix = "." + file.filename().string() + ".";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directoryOf(file), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || !isProcessId(std::string_view(name).substr(prefix.size()))) {
      continue;
    }
    const auto process = static_cast<pid_t>(std::stol(name.substr(prefix.size())));
    struct stat status {};
    const bool gone = process != getpid() && kill(process, 0) != 0 && errno == ESRCH;
    if (gone && lstat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      unlink(entry.path().c_str());
    }
  }
}

// A temporary of this process's own id can only be left over from an earlier process
// that had the same id.
std::pair<std::filesystem::path, int> createTemporary(const std::filesystem::path& target) {
  const std::filesystem::path temporary = temporaryFor(target);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      return {temporary, descriptor};
    }
    if (errno != EEXIST) {
      throwErrno(FileStage::kCreating);
    }
    unlink(temporary.c_str());
  }
  throw SystemError{EEXIST, FileStage::kCreating};
}

std::filesystem::path backupOf(const std::filesystem::path& file) {
  return file.string() + ".bak";
}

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

// The old text, so that a rewrite in place that fails can put it back.
std::optional<std::string> readWhole(const std::filesystem::path& file) {
  const Descriptor input{open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (input.get() < 0) {
    return std::nullopt;
  }
  std::string text;
  std::array<char, kWriteChunk> buffer{};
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

void writeWhole(int descriptor, std::string_view text) {
  writeAllAt(descriptor, text);
  if (ftruncate(descriptor, static_cast<off_t>(text.size())) != 0 || fsync(descriptor) != 0) {
    throwErrno(FileStage::kWriting);
  }
}

// The new file takes over the old one's permissions and, where we may set it, its
// owner (only root can give a file away). The owner first: changing it clears the
// set-user-ID and set-group-ID bits.
void keepAttributes(int descriptor, const struct stat& old) {
  std::ignore = fchown(descriptor, old.st_uid, old.st_gid);
  if (fchmod(descriptor, old.st_mode & kPermissionBits) != 0) {
    throwErrno(FileStage::kCreating);
  }
}

void writeAll(int descriptor, std::string& pending) {
  std::size_t written = 0;
  while (written < pending.size()) {
    const ssize_t result = write(descriptor, pending.data() + written, pending.size() - written);
    if (result < 0) {
      if (errno == EINTR) {
        continue;
      }
      throwErrno(FileStage::kWriting);
    }
    written += static_cast<std::size_t>(result);
  }
  pending.clear();
}

// The old file under a temporary name beside it, until the new one has taken its
// place: a second name for the same file where the file system has them, a copy
// where it has not.
std::filesystem::path keepOldFile(const std::filesystem::path& target) {
  std::filesystem::path kept = temporaryFor(backupOf(target));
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
  struct stat status {};
  if (stat(target.c_str(), &status) == 0) {
    fchmod(copy.get(), status.st_mode & kPermissionBits);
  }
  try {
    writeWhole(copy.get(), *old);
  } catch (const SystemError&) {
    unlink(kept.c_str());
    throw;
  }
  return kept;
}

// Makes the rename itself survive a crash.
void syncDirectory(const std::filesystem::path& directory) {
  const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    throwErrno(FileStage::kWriting);
  }
  const int synced = fsync(descriptor);
  const int error = errno;
  close(descriptor);
  if (synced != 0) {
    throw SystemError{error, FileStage::kWriting};
  }
}

}  // namespace

LineFiles::LineFiles(std::filesystem::path directory, ReplaceHooks& hooks)
    : directory_(std::move(directory)), hooks_(hooks) {}

LineFiles::~LineFiles() {
  while (!channels_.empty()) {
    discard(channels_.begin()->first);
  }
}

void LineFiles::openForOutput(std::string_view name, int channel, CallSite where) {
  if (channels_.contains(channel)) {
    throw std::logic_error("channel " + std::to_string(channel) + " is already open");
  }
  try {
    const Target target = resolveTarget(directory_ / name);
    checkReplaceable(target);
    removeAbandonedTemporaries(target.path);
    removeAbandonedTemporaries(backupOf(target.path));
    OpenFile file;
    file.target = target.path;
    file.existed = target.existing.has_value();
    try {
      std::tie(file.temporary, file.descriptor) = createTemporary(target.path);
    } catch (const SystemError& failure) {
      // A folder that takes no new file while the file itself may be written: the file
      // is rewritten in place. Anything else (a full disk above all) refuses the save.
      const bool noNewFile = failure.error == EACCES || failure.error == EPERM;
      if (!noNewFile || !target.existing) {
        throw;
      }
      file.writing = Writing::kInPlace;
    }
    const int descriptor = file.descriptor;
    channels_.emplace(channel, std::move(file));
    if (descriptor >= 0 && target.existing) {
      keepAttributes(descriptor, *target.existing);
    }
  } catch (const SystemError& failure) {
    fail(channel, kindOf(failure), where);
  }
}

void LineFiles::writeLine(int channel, std::string_view text, CallSite where) {
  OpenFile& file = openChannel(channel);
  file.pending.append(text).append("\r\n");
  if (file.writing == Writing::kInPlace || file.pending.size() < kWriteChunk) {
    return;
  }
  try {
    writeAll(file.descriptor, file.pending);
  } catch (const SystemError& failure) {
    fail(channel, kindOf(failure), where);
  }
}

void LineFiles::closeFile(int channel, CallSite where) {
  OpenFile& file = openChannel(channel);
  try {
    if (file.writing == Writing::kInPlace) {
      rewriteInPlace(file);
    } else {
      replace(file);
    }
  } catch (const SystemError& failure) {
    fail(channel, kindOf(failure), where);
  } catch (...) {
    discard(channel);  // an ending cancelled the save
    throw;
  }
  channels_.erase(channel);
}

// Until the rename a failure or an ending cancels everything; from it on the file is
// saved, and what still goes wrong is only worth a warning.
void LineFiles::replace(OpenFile& file) {
  writeAll(file.descriptor, file.pending);
  if (fsync(file.descriptor) != 0) {
    throwErrno(FileStage::kWriting);
  }
  // Closed even when close reports an error, so it is not closed twice.
  if (close(std::exchange(file.descriptor, -1)) != 0) {
    throwErrno(FileStage::kWriting);
  }
  if (file.existed) {
    file.keptOld = keepOldFile(file.target);
  }
  hooks_.beforeFileReplaced();
  if (rename(file.temporary.c_str(), file.target.c_str()) != 0) {
    throwErrno(FileStage::kWriting);
  }
  file.temporary.clear();
  hooks_.fileReplaced();
  const std::string name = file.target.filename().string();
  if (!file.keptOld.empty()) {
    const std::filesystem::path backup = backupOf(file.target);
    if (rename(file.keptOld.c_str(), backup.c_str()) != 0) {
      const SystemError failure{errno, FileStage::kWriting};
      warnings_.push_back(name + " is saved, but the replaced file could not be kept as " +
                          backup.filename().string() + " (" +
                          std::string(fileErrorMessage(kindOf(failure))) + ")");
    } else {
      file.keptOld.clear();
    }
  }
  try {
    syncDirectory(directoryOf(file.target));
  } catch (const SystemError& failure) {
    warnings_.push_back(name + " is saved, but its folder could not be synced to the disk (" +
                        std::string(fileErrorMessage(kindOf(failure))) + ")");
  }
}

// The new text over the old from the start, then cut to its length. Should that fail,
// the old text is written back as far as it can be.
void LineFiles::rewriteInPlace(OpenFile& file) {
  const Descriptor output{open(file.target.c_str(), O_WRONLY | O_CLOEXEC)};
  if (output.get() < 0) {
    throwErrno(FileStage::kCreating);
  }
  const std::optional<std::string> old = readWhole(file.target);
  hooks_.beforeFileReplaced();
  try {
    writeWhole(output.get(), file.pending);
  } catch (const SystemError&) {
    if (old) {
      try {
        writeWhole(output.get(), *old);
      } catch (const SystemError&) {
        // The first failure is the one reported.
      }
    }
    throw;
  }
  hooks_.fileReplaced();
}

LineFiles::OpenFile& LineFiles::openChannel(int channel) {
  const auto found = channels_.find(channel);
  if (found == channels_.end()) {
    throw std::logic_error("channel " + std::to_string(channel) + " is not open");
  }
  return found->second;
}

void LineFiles::discard(int channel) {
  const auto found = channels_.find(channel);
  if (found == channels_.end()) {
    return;
  }
  const OpenFile& file = found->second;
  if (file.descriptor >= 0) {
    close(file.descriptor);
  }
  for (const std::filesystem::path& leftOver : {file.temporary, file.keptOld}) {
    if (!leftOver.empty()) {
      unlink(leftOver.c_str());
    }
  }
  channels_.erase(found);
}

void LineFiles::fail(int channel, FileError error, CallSite where) {
  discard(channel);
  throw FileFailure(error, where);
}

}  // namespace console
