/*
 * Turns a Windows error code into the kind of file error shown to the operator, by searching one
 * constant table. Each entry holds a code and two kinds, one for each stage, because a few codes
 * mean something different while a file is being created than while it is being written. The order
 * of the entries does not matter as long as no code appears twice, since the search stops at the
 * first match.
 */
#include "console/windows/file_error_from_code.h"

#include <algorithm>
#include <array>

namespace console::windows {

namespace {

// The two kinds differ only for a full disk or an exceeded quota: code 112 is kTooManyFiles while
// creating but kDiskFull while writing.
struct CodeKind {
  std::uint32_t error;
  FileError whileCreating;
  FileError whileWriting;
};

// For a code whose meaning does not depend on the stage: same(21, kDiskNotReady) fills both kinds
// with kDiskNotReady.
constexpr CodeKind same(std::uint32_t error, FileError kind) {
  return {error, kind, kind};
}

// Winerror.h names; any other code is a device I/O error.
constexpr std::array kCodeKinds{
    same(error_code::kFileNotFound, FileError::kPathNotFound),
    same(error_code::kPathNotFound, FileError::kPathNotFound),
    same(123, FileError::kPathNotFound),  // ERROR_INVALID_NAME
    same(161, FileError::kPathNotFound),  // ERROR_BAD_PATHNAME
    same(206, FileError::kPathNotFound),  // ERROR_FILENAME_EXCED_RANGE
    same(267, FileError::kPathNotFound),  // ERROR_DIRECTORY
    same(error_code::kAccessDenied, FileError::kAccessError),
    same(12, FileError::kAccessError),    // ERROR_INVALID_ACCESS
    same(82, FileError::kAccessError),    // ERROR_CANNOT_MAKE
    same(1921, FileError::kAccessError),  // ERROR_CANT_RESOLVE_FILENAME: links in a loop
    same(error_code::kSharingViolation, FileError::kPermissionDenied),
    same(error_code::kLockViolation, FileError::kPermissionDenied),
    same(19, FileError::kPermissionDenied),    // ERROR_WRITE_PROTECT
    same(1224, FileError::kPermissionDenied),  // ERROR_USER_MAPPED_FILE
    // A replace that another program (a scanner, an indexer) held up.
    same(error_code::kUnableToRemoveReplaced, FileError::kPermissionDenied),
    same(error_code::kUnableToMoveReplacement, FileError::kPermissionDenied),
    same(error_code::kUnableToMoveReplacement2, FileError::kPermissionDenied),
    same(error_code::kTooManyOpenFiles, FileError::kTooManyFiles),
    CodeKind{error_code::kDiskFull, FileError::kTooManyFiles, FileError::kDiskFull},
    CodeKind{39, FileError::kTooManyFiles, FileError::kDiskFull},    // ERROR_HANDLE_DISK_FULL
    CodeKind{1295, FileError::kTooManyFiles, FileError::kDiskFull},  // ERROR_DISK_QUOTA_EXCEEDED
    same(21, FileError::kDiskNotReady),                              // ERROR_NOT_READY
    same(1112, FileError::kDiskNotReady),                            // ERROR_NO_MEDIA_IN_DRIVE
    same(23, FileError::kMediaError),                                // ERROR_CRC
    same(25, FileError::kMediaError),                                // ERROR_SEEK
    same(26, FileError::kMediaError),                                // ERROR_NOT_DOS_DISK
    same(27, FileError::kMediaError),                                // ERROR_SECTOR_NOT_FOUND
    same(30, FileError::kMediaError),                                // ERROR_READ_FAULT
    same(1785, FileError::kMediaError),                              // ERROR_UNRECOGNIZED_MEDIA
    same(29, FileError::kDeviceFault),                               // ERROR_WRITE_FAULT
    same(15, FileError::kDeviceUnavailable),                         // ERROR_INVALID_DRIVE
    same(20, FileError::kDeviceUnavailable),                         // ERROR_BAD_UNIT
    same(55, FileError::kDeviceUnavailable),                         // ERROR_DEV_NOT_EXIST
    same(53, FileError::kDeviceUnavailable),                         // ERROR_BAD_NETPATH
    same(67, FileError::kDeviceUnavailable),                         // ERROR_BAD_NET_NAME
};

}  // namespace

// Code 39 with FileStage::kCreating gives kTooManyFiles, and with another stage kDiskFull; code 5
// gives kAccessError at either.
FileError fileErrorFromCode(std::uint32_t error, FileStage stage) {
  const auto* const found =
      std::find_if(kCodeKinds.begin(), kCodeKinds.end(),
                   [&](const CodeKind& entry) { return entry.error == error; });
  // A code the table lacks is no failure of the lookup: even 0 comes back as kDeviceIoError, so
  // call this only once an operation has failed.
  if (found == kCodeKinds.end()) {
    return FileError::kDeviceIoError;
  }
  // Any stage other than kCreating counts as writing.
  return stage == FileStage::kCreating ? found->whileCreating : found->whileWriting;
}

}  // namespace console::windows
