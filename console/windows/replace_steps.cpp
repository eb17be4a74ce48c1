#include "console/windows/replace_steps.h"

#include <functional>

#include "console/windows/file_error_from_code.h"

namespace console::windows {

namespace {

using InPlace = ReplaceResult::InPlace;

std::uint32_t move(ReplaceCalls& calls, const std::filesystem::path& from,
                   const std::filesystem::path& to) {
  return withRetries(calls, [&] { return calls.moveFile(from, to); });
}

ReplaceResult oldFileKept(ReplaceCalls& calls, const ReplacePaths& paths, std::uint32_t error) {
  calls.removeFile(paths.temporary);
  return {.inPlace = InPlace::kOldFile, .error = error};
}

// After a replace that failed, whatever it left: the old file still at its name, or
// gone from it (to the .bak's name, or deleted without a .bak). Then the new file is
// moved in, or else the old one put back from the .bak.
ReplaceResult recover(ReplaceCalls& calls, const ReplacePaths& paths, std::uint32_t error) {
  if (calls.exists(paths.target)) {
    return oldFileKept(calls, paths, error);
  }
  if (move(calls, paths.temporary, paths.target) == 0) {
    return {};
  }
  if (!paths.backup.empty() && calls.exists(paths.backup) &&
      move(calls, paths.backup, paths.target) == 0) {
    return oldFileKept(calls, paths, error);
  }
  return {.inPlace = InPlace::kNeither, .error = error};
}

// Where the volume has no ReplaceFileW: the old file copied aside, the new one moved
// over it, and the copy then made the .bak, so that a failed move leaves the old .bak.
ReplaceResult moveWithCopiedBackup(ReplaceCalls& calls, const ReplacePaths& paths) {
  std::uint32_t backupError = 0;
  if (!paths.backup.empty()) {
    backupError = withRetries(calls, [&] {
      calls.removeFile(paths.keptCopy);  // what a refused try may have begun
      return calls.copyFile(paths.target, paths.keptCopy);
    });
  }
  if (const std::uint32_t error = move(calls, paths.temporary, paths.target); error != 0) {
    calls.removeFile(paths.keptCopy);
    return oldFileKept(calls, paths, error);
  }
  if (!paths.backup.empty() && backupError == 0) {
    backupError = move(calls, paths.keptCopy, paths.backup);
  }
  calls.removeFile(paths.keptCopy);
  return {.backupError = backupError};
}

}  // namespace

std::uint32_t withRetries(ReplaceCalls& calls, const std::function<std::uint32_t()>& step) {
  std::uint32_t error = step();
  for (const std::chrono::milliseconds delay : kRetryDelays) {
    if (!isRetried(error)) {
      break;
    }
    calls.pause(delay);
    error = step();
  }
  return error;
}

std::uint32_t writeRefusal(ReplaceCalls& calls, const std::filesystem::path& target) {
  return withRetries(calls, [&] { return calls.openForWriting(target); });
}

bool isRetried(std::uint32_t error) {
  switch (error) {
    case error_code::kSharingViolation:
    case error_code::kLockViolation:
    case error_code::kAccessDenied:
    case error_code::kUnableToRemoveReplaced:  // the old file is held: nothing has moved
      return true;
    default:
      return false;
  }
}

bool cannotReplaceOnVolume(std::uint32_t error) {
  return error == error_code::kInvalidFunction || error == error_code::kNotSupported ||
         error == error_code::kCallNotImplemented;
}

ReplaceResult replaceExisting(ReplaceCalls& calls, const ReplacePaths& paths) {
  if (!paths.backup.empty()) {
    calls.clearReadOnly(paths.backup);  // our own old .bak
  }
  const std::uint32_t error = withRetries(
      calls, [&] { return calls.replaceFile(paths.target, paths.temporary, paths.backup); });
  if (error == 0) {
    return {};
  }
  if (cannotReplaceOnVolume(error)) {
    return moveWithCopiedBackup(calls, paths);
  }
  if (error == error_code::kUnableToRemoveReplaced) {
    return oldFileKept(calls, paths, error);  // both files keep their names
  }
  // ERROR_UNABLE_TO_MOVE_REPLACEMENT: with a .bak both files keep their names, without
  // one the old file is deleted. ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: the old file is
  // under the .bak's name, the new one under its own. Any other code is found out the
  // same way, as the documentation does not say what it leaves.
  return recover(calls, paths, error);
}

ReplaceResult moveIntoPlace(ReplaceCalls& calls, const ReplacePaths& paths) {
  if (const std::uint32_t error = move(calls, paths.temporary, paths.target); error != 0) {
    return oldFileKept(calls, paths, error);
  }
  return {};
}

}  // namespace console::windows
