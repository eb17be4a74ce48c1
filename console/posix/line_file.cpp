#include "console/line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <system_error>
#include <tuple>
#include <utility>

namespace console {

namespace {

// Error numbers mean different things while a file is made and while its text is
// written: running out of space at creation means the directory is full.
enum class Stage { kCreating, kWriting };

struct SystemError {
  int error;
  Stage stage;
};

constexpr std::string_view kPathNotFound = "Path not found";
constexpr std::string_view kAccessError = "Path/File access error";
constexpr std::string_view kPermissionDenied = "Permission denied";
constexpr std::string_view kTooManyFiles = "Too many files";
constexpr std::string_view kDiskFull = "Disk full";
constexpr std::string_view kDiskNotReady = "Disk not ready";
constexpr std::string_view kMediaError = "Disk-media error";
constexpr std::string_view kDeviceUnavailable = "Device unavailable";
constexpr std::string_view kDeviceIoError = "Device I/O error";

struct ErrorMessage {
  int error;
  std::string_view whileCreating;
  std::string_view whileWriting;
};

constexpr std::array kErrorMessages{
    ErrorMessage{ENOENT, kPathNotFound, kPathNotFound},
    ErrorMessage{ENOTDIR, kPathNotFound, kPathNotFound},
    ErrorMessage{EACCES, kAccessError, kAccessError},
    ErrorMessage{EPERM, kAccessError, kAccessError},
    ErrorMessage{EISDIR, kAccessError, kAccessError},
    ErrorMessage{EROFS, kPermissionDenied, kPermissionDenied},
    ErrorMessage{ETXTBSY, kPermissionDenied, kPermissionDenied},
    ErrorMessage{EBUSY, kPermissionDenied, kPermissionDenied},
    ErrorMessage{EAGAIN, kPermissionDenied, kPermissionDenied},
    ErrorMessage{EMFILE, kTooManyFiles, kTooManyFiles},
    ErrorMessage{ENFILE, kTooManyFiles, kTooManyFiles},
    ErrorMessage{ENOSPC, kTooManyFiles, kDiskFull},
    ErrorMessage{EDQUOT, kTooManyFiles, kDiskFull},
    ErrorMessage{EFBIG, kDeviceIoError, kDiskFull},
    ErrorMessage{ENOMEDIUM, kDiskNotReady, kDiskNotReady},
    ErrorMessage{EMEDIUMTYPE, kMediaError, kMediaError},
    ErrorMessage{ENXIO, kDeviceUnavailable, kDeviceUnavailable},
    ErrorMessage{ENODEV, kDeviceUnavailable, kDeviceUnavailable},
};

std::string_view messageFor(const SystemError& failure) {
  const auto* const found =
      std::find_if(kErrorMessages.begin(), kErrorMessages.end(),
                   [&](const ErrorMessage& entry) { return entry.error == failure.error; });
  if (found == kErrorMessages.end()) {
    return kDeviceIoError;
  }
  return failure.stage == Stage::kCreating ? found->whileCreating : found->whileWriting;
}

[[noreturn]] void throwErrno(Stage stage) {
  throw SystemError{errno, stage};
}

// Lines are collected up to this size before they are written out.
constexpr std::size_t kWriteChunk = 8192;
// As many symbolic links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
constexpr int kTemporaryNameAttempts = 16;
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
      throwErrno(Stage::kCreating);
    }
    if (!S_ISLNK(status.st_mode)) {
      return {path, status};
    }
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(path, error);
    if (error) {
      throw SystemError{error.value(), Stage::kCreating};
    }
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  throw SystemError{ELOOP, Stage::kCreating};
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
    throw SystemError{EISDIR, Stage::kCreating};
  }
  if (!S_ISREG(mode) || (mode & kWriteBits) == 0) {
    throw SystemError{EACCES, Stage::kCreating};
  }
  if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
    throwErrno(Stage::kCreating);
  }
}

std::filesystem::path directoryOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path{"."};
}

// A new file beside the target, hidden and unique, so that the rename that puts it
// in place stays within one directory.
std::pair<std::filesystem::path, int> createTemporary(const std::filesystem::path& target) {
  std::random_device random;
  std::uniform_int_distribution<std::uint32_t> suffix;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::filesystem::path temporary =
        directoryOf(target) /
        ("." + target.filename().string() + "." + std::to_string(suffix(random)));
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      return {temporary, descriptor};
    }
    if (errno != EEXIST) {
      throwErrno(Stage::kCreating);
    }
  }
  throw SystemError{EEXIST, Stage::kCreating};
}

// The new file takes over the old one's permissions and, where we may set it, its
// owner (only root can give a file away). The owner first: changing it clears the
// set-user-ID and set-group-ID bits.
void keepAttributes(int descriptor, const struct stat& old) {
  std::ignore = fchown(descriptor, old.st_uid, old.st_gid);
  if (fchmod(descriptor, old.st_mode & kPermissionBits) != 0) {
    throwErrno(Stage::kCreating);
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
      throwErrno(Stage::kWriting);
    }
    written += static_cast<std::size_t>(result);
  }
  pending.clear();
}

// Makes the rename itself survive a crash.
void syncDirectory(const std::filesystem::path& directory) {
  const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    throwErrno(Stage::kWriting);
  }
  const int synced = fsync(descriptor);
  const int error = errno;
  close(descriptor);
  if (synced != 0) {
    throw SystemError{error, Stage::kWriting};
  }
}

}  // namespace

LineFiles::LineFiles(std::filesystem::path directory) : directory_(std::move(directory)) {}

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
    auto [temporary, descriptor] = createTemporary(target.path);
    channels_.emplace(channel, OpenFile{target.path, std::move(temporary), descriptor, {}});
    if (target.existing) {
      keepAttributes(descriptor, *target.existing);
    }
  } catch (const SystemError& failure) {
    fail(channel, messageFor(failure), where);
  }
}

void LineFiles::writeLine(int channel, std::string_view text, CallSite where) {
  OpenFile& file = openChannel(channel);
  file.pending.append(text).append("\r\n");
  if (file.pending.size() < kWriteChunk) {
    return;
  }
  try {
    writeAll(file.descriptor, file.pending);
  } catch (const SystemError& failure) {
    fail(channel, messageFor(failure), where);
  }
}

void LineFiles::closeFile(int channel, CallSite where) {
  OpenFile& file = openChannel(channel);
  try {
    writeAll(file.descriptor, file.pending);
    if (fsync(file.descriptor) != 0) {
      throwErrno(Stage::kWriting);
    }
    // Closed even when close reports an error, so it is not closed twice.
    if (close(std::exchange(file.descriptor, -1)) != 0) {
      throwErrno(Stage::kWriting);
    }
    if (rename(file.temporary.c_str(), file.target.c_str()) != 0) {
      throwErrno(Stage::kWriting);
    }
    const std::filesystem::path directory = directoryOf(file.target);
    channels_.erase(channel);
    syncDirectory(directory);
  } catch (const SystemError& failure) {
    fail(channel, messageFor(failure), where);
  }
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
  if (found->second.descriptor >= 0) {
    close(found->second.descriptor);
  }
  unlink(found->second.temporary.c_str());
  channels_.erase(found);
}

void LineFiles::fail(int channel, std::string_view message, CallSite where) {
  discard(channel);
  throw FileFailure(message, where);
}

}  // namespace console
