// What went wrong with a file, in the terms the operator is told: each host maps its
// own error codes to these kinds, and the kind alone gives the failure report's text.
#pragma once

#include <string_view>

namespace console {

enum class FileError {
  kPathNotFound,
  kAccessError,       // the file or folder may not be opened so: read-only, a directory
  kPermissionDenied,  // the medium refuses writing: read-only, or the file is locked
  kTooManyFiles,      // no descriptor left, or no room for a new entry in the folder
  kDiskFull,
  kDiskNotReady,  // no medium in the drive
  kMediaError,    // a medium the drive cannot use
  kDeviceFault,   // the drive reports a write fault
  kDeviceUnavailable,
  kDeviceIoError,  // anything else
};

// Error codes mean different things while a file is made and while its text is
// written: running out of space at creation means the folder is full.
enum class FileStage { kCreating, kWriting };

// The message the operator sees ("Disk full").
[[nodiscard]] std::string_view fileErrorMessage(FileError error);

}  // namespace console
