// The lock of a file on Windows: LockFileEx on the lock file beside it, which names the
// holder. The holder creates it to be deleted when its handle closes, which the system
// does for a killed program too; the byte locked lies beyond the text, so that the text
// can be read while it is held.
#include "console/files/file_lock.h"

#include <windows.h>

#include <array>
#include <ctime>
#include <memory>
#include <string>
#include <tuple>

namespace console {

namespace {

// A lock file whose deletion is still pending is tried again this many times.
constexpr int kTries = 8;
constexpr DWORD kPendingWait = 10;
constexpr std::size_t kLongestLockText = 64;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class WindowsFileLock final : public FileLock {
 public:
  explicit WindowsFileLock(HANDLE handle) : handle_(handle) {}
  WindowsFileLock(const WindowsFileLock&) = delete;
  WindowsFileLock& operator=(const WindowsFileLock&) = delete;
  ~WindowsFileLock() override { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

std::string localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  std::array<char, 32> text{};
  if (localtime_s(&local, &now) != 0 ||
      std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &local) == 0) {
    return "an unknown time";
  }
  return text.data();
}

bool takeLock(HANDLE handle, LockWait wait) {
  OVERLAPPED beyondTheText{};
  beyondTheText.OffsetHigh = 1;
  const DWORD flags =
      LOCKFILE_EXCLUSIVE_LOCK | (wait == LockWait::kNo ? LOCKFILE_FAIL_IMMEDIATELY : 0);
  return LockFileEx(handle, flags, 0, 1, 0, &beyondTheText) != 0;
}

std::optional<LockHolder> holderIn(HANDLE handle) {
  std::array<char, kLongestLockText> text{};
  DWORD count = 0;
  if (ReadFile(handle, text.data(), static_cast<DWORD>(text.size()), &count, nullptr) == 0) {
    return std::nullopt;
  }
  return lockHolderOf(std::string_view(text.data(), count));
}

void nameTheHolder(HANDLE handle) {
  const std::string text = lockFileText({.process = GetCurrentProcessId(), .since = localNow()});
  DWORD written = 0;
  // Should this fail, the lock holds all the same; only its holder cannot be told.
  std::ignore = WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

LockAttempt locked(HANDLE handle) {
  return {.outcome = LockAttempt::Outcome::kLocked,
          .lock = std::make_unique<WindowsFileLock>(handle),
          .holder = std::nullopt};
}

}  // namespace

LockAttempt lockForChanging(const std::filesystem::path& file, LockWait wait) {
  const std::filesystem::path lockFile = lockFileFor(file);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    HANDLE created =
        CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (created != INVALID_HANDLE_VALUE) {
      if (!takeLock(created, wait)) {
        CloseHandle(created);  // another program opened it first and holds it
        return {.outcome = LockAttempt::Outcome::kHeldByAnother, .lock = nullptr, .holder = {}};
      }
      nameTheHolder(created);
      return locked(created);
    }
    if (GetLastError() != ERROR_FILE_EXISTS) {
      return {};
    }
    HANDLE existing = CreateFileW(lockFile.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
      Sleep(kPendingWait);  // deleted as its holder let go, or about to be
      continue;
    }
    if (takeLock(existing, wait)) {
      return locked(existing);  // left by a program whose handle was never closed
    }
    LockAttempt held{.outcome = LockAttempt::Outcome::kHeldByAnother,
                     .lock = nullptr,
                     .holder = holderIn(existing)};
    CloseHandle(existing);
    return held;
  }
  return {};
}

}  // namespace console
