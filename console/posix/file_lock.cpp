// The lock of a file on POSIX: flock on the lock file beside it, which names the holder.
// A lock file is removed only while its lock is held, and a program that locked a file
// just removed (it opened the name before the removal) finds the name no longer leads to
// it and tries again, so two programs never both hold the lock.
#include "console/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

namespace console {

namespace {

// A lock file that keeps being removed under us is given up after this many tries.
constexpr int kTries = 8;
constexpr std::size_t kLongestLockText = 64;

class PosixFileLock final : public FileLock {
 public:
  // lockFile: what to remove when the lock is given up; empty for the file itself.
  PosixFileLock(int descriptor, std::filesystem::path lockFile)
      : descriptor_(descriptor), lockFile_(std::move(lockFile)) {}
  PosixFileLock(const PosixFileLock&) = delete;
  PosixFileLock& operator=(const PosixFileLock&) = delete;
  ~PosixFileLock() override {
    if (!lockFile_.empty()) {
      unlink(lockFile_.c_str());
    }
    close(descriptor_);
  }

 private:
  int descriptor_;
  std::filesystem::path lockFile_;
};

std::string localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  std::array<char, 32> text{};
  if (localtime_r(&now, &local) == nullptr ||
      std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &local) == 0) {
    return "an unknown time";
  }
  return text.data();
}

std::optional<LockHolder> holderIn(int descriptor) {
  std::array<char, kLongestLockText> text{};
  const ssize_t count = pread(descriptor, text.data(), text.size(), 0);
  if (count <= 0) {
    return std::nullopt;
  }
  return lockHolderOf(std::string_view(text.data(), static_cast<std::size_t>(count)));
}

bool sameFile(int descriptor, const std::filesystem::path& name) {
  struct stat opened {};
  struct stat named {};
  return fstat(descriptor, &opened) == 0 && lstat(name.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Whether the lock on descriptor is taken; if not, the attempt says whether another
// program holds it.
bool takeLock(int descriptor, LockWait wait, LockAttempt& attempt) {
  const int operation = wait == LockWait::kNo ? LOCK_EX | LOCK_NB : LOCK_EX;
  int locked = -1;
  do {
    locked = flock(descriptor, operation);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) {
    return true;
  }
  attempt = {};
  if (errno == EWOULDBLOCK) {
    attempt.outcome = LockAttempt::Outcome::kHeldByAnother;
  }
  return false;
}

LockAttempt lockedBy(int descriptor, std::filesystem::path lockFile) {
  return {.outcome = LockAttempt::Outcome::kLocked,
          .lock = std::make_unique<PosixFileLock>(descriptor, std::move(lockFile)),
          .holder = std::nullopt};
}

// Where the folder takes no new file: the file itself, if it is there.
LockAttempt lockTheFileItself(const std::filesystem::path& file, LockWait wait) {
  const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  LockAttempt attempt{};
  if (descriptor < 0) {
    return attempt;
  }
  if (!takeLock(descriptor, wait, attempt)) {
    close(descriptor);
    return attempt;
  }
  return lockedBy(descriptor, {});
}

void nameTheHolder(int descriptor) {
  const std::string text =
      lockFileText({.process = static_cast<ProcessId>(getpid()), .since = localNow()});
  // Should this fail, the lock holds all the same; only its holder cannot be told.
  // Written over, then cut to length: emptying it first would free its block and take
  // the file system a journal commit, on every start.
  std::ignore = pwrite(descriptor, text.data(), text.size(), 0);
  std::ignore = ftruncate(descriptor, static_cast<off_t>(text.size()));
}

}  // namespace

LockAttempt lockForChanging(const std::filesystem::path& file, LockWait wait) {
  const std::filesystem::path lockFile = lockFileFor(file);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    int descriptor = open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    const bool writable = descriptor >= 0;
    if (descriptor < 0 && errno == EACCES) {
      // Another user's lock file: it can still be locked, though not written.
      descriptor = open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (descriptor < 0) {
      return errno == EACCES || errno == EPERM || errno == EROFS ? lockTheFileItself(file, wait)
                                                                 : LockAttempt{};
    }
    LockAttempt refused{};
    if (!takeLock(descriptor, wait, refused)) {
      if (refused.outcome == LockAttempt::Outcome::kHeldByAnother) {
        refused.holder = holderIn(descriptor);
      }
      close(descriptor);
      return refused;
    }
    if (!sameFile(descriptor, lockFile)) {
      close(descriptor);  // its holder removed it as we locked it: another try
      continue;
    }
    if (writable) {
      nameTheHolder(descriptor);
    }
    return lockedBy(descriptor, lockFile);
  }
  return {};
}

}  // namespace console
