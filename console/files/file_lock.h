// One program at a time changes a file: an exclusive advisory lock beside it, taken for
// as long as the program may save the file. The lock is a hidden file of its own
// (".credit.cnf.lock") that names its holder's process and since when it holds it; it
// is removed when the lock is given up, and a lock left by a program that was killed
// is simply taken over, as the system lets go of a dead process's locks. Where the
// folder takes no new file, the file itself is locked (it is then rewritten in place,
// so it stays the same file), and its holder is not known.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/files/save_policy.h"

namespace console {

// Held until destroyed.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  virtual ~FileLock() = default;
};

// Who holds a lock, as its holder wrote it.
struct LockHolder {
  ProcessId process = 0;
  std::string since;  // the holder's local time, "2026-12-20 20:31:05"
};

struct LockAttempt {
  enum class Outcome {
    kLocked,
    kHeldByAnother,
    kUnavailable,  // the folder allows no lock (or nothing to lock yet): the program goes on
  };
  Outcome outcome = Outcome::kUnavailable;
  std::unique_ptr<FileLock> lock;    // kLocked
  std::optional<LockHolder> holder;  // kHeldByAnother, where it could be read
};

enum class LockWait { kNo, kUntilFree };

// The host's: the lock of file, taken at once or waited for.
[[nodiscard]] LockAttempt lockForChanging(const std::filesystem::path& file, LockWait wait);

// ".credit.cnf.lock" beside the file.
[[nodiscard]] std::filesystem::path lockFileFor(const std::filesystem::path& file);
// What a holder writes into the lock file, and what a program that finds it held reads
// back; anything else in it names no holder.
[[nodiscard]] std::string lockFileText(const LockHolder& holder);
[[nodiscard]] std::optional<LockHolder> lockHolderOf(std::string_view text);

}  // namespace console
