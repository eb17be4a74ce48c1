/*
 * Turns a Windows error number into the short text shown to the operator, by searching one
 * constant table. A row holds two texts for its code, and the caller's stage picks between them
 * after the row is found. The table is built at compile time and never changes, so a lookup keeps
 * no state and calls need no order.
 */
#include "console/windows/file_error_messages.h"

#include <algorithm>
#include <array>

namespace console::windows {

namespace {

// These views refer to string literals, which live as long as the program, so a caller may keep a
// returned message without copying it.
constexpr std::string_view kPathNotFound = "Path not found";
constexpr std::string_view kAccessError = "Path/File access error";
constexpr std::string_view kPermissionDenied = "Permission denied";
constexpr std::string_view kTooManyFiles = "Too many files";
constexpr std::string_view kDiskFull = "Disk full";
constexpr std::string_view kDiskNotReady = "Disk not ready";
constexpr std::string_view kMediaError = "Disk-media error";
constexpr std::string_view kDeviceFault = "Device fault";
constexpr std::string_view kDeviceUnavailable = "Device unavailable";
// No table row uses this text; it is the answer for codes the search doesn't find.
constexpr std::string_view kDeviceIoError = "Device I/O error";

// One table row. The two texts differ only for the codes of a full disk or quota: 112, 39 and
// 1295.
struct ErrorMessage {
  std::uint32_t error;
  std::string_view whileCreating;
  std::string_view whileWriting;
};

// Winerror.h names; anything else is a device I/O error.
constexpr std::array kErrorMessages{
    ErrorMessage{error_code::kFileNotFound, kPathNotFound, kPathNotFound},
    ErrorMessage{error_code::kPathNotFound, kPathNotFound, kPathNotFound},
    ErrorMessage{123, kPathNotFound, kPathNotFound},  // ERROR_INVALID_NAME
    ErrorMessage{161, kPathNotFound, kPathNotFound},  // ERROR_BAD_PATHNAME
    ErrorMessage{206, kPathNotFound, kPathNotFound},  // ERROR_FILENAME_EXCED_RANGE
    ErrorMessage{267, kPathNotFound, kPathNotFound},  // ERROR_DIRECTORY
    ErrorMessage{error_code::kAccessDenied, kAccessError, kAccessError},
    ErrorMessage{12, kAccessError, kAccessError},  // ERROR_INVALID_ACCESS
    ErrorMessage{82, kAccessError, kAccessError},  // ERROR_CANNOT_MAKE
    ErrorMessage{error_code::kSharingViolation, kPermissionDenied, kPermissionDenied},
    ErrorMessage{33, kPermissionDenied, kPermissionDenied},    // ERROR_LOCK_VIOLATION
    ErrorMessage{19, kPermissionDenied, kPermissionDenied},    // ERROR_WRITE_PROTECT
    ErrorMessage{1224, kPermissionDenied, kPermissionDenied},  // ERROR_USER_MAPPED_FILE
    ErrorMessage{1175, kPermissionDenied, kPermissionDenied},  // ERROR_UNABLE_TO_REMOVE_REPLACED
    ErrorMessage{error_code::kTooManyOpenFiles, kTooManyFiles, kTooManyFiles},
    ErrorMessage{error_code::kDiskFull, kTooManyFiles, kDiskFull},
    ErrorMessage{39, kTooManyFiles, kDiskFull},                // ERROR_HANDLE_DISK_FULL
    ErrorMessage{1295, kTooManyFiles, kDiskFull},              // ERROR_DISK_QUOTA_EXCEEDED
    ErrorMessage{21, kDiskNotReady, kDiskNotReady},            // ERROR_NOT_READY
    ErrorMessage{1112, kDiskNotReady, kDiskNotReady},          // ERROR_NO_MEDIA_IN_DRIVE
    ErrorMessage{23, kMediaError, kMediaError},                // ERROR_CRC
    ErrorMessage{25, kMediaError, kMediaError},                // ERROR_SEEK
    ErrorMessage{26, kMediaError, kMediaError},                // ERROR_NOT_DOS_DISK
    ErrorMessage{27, kMediaError, kMediaError},                // ERROR_SECTOR_NOT_FOUND
    ErrorMessage{30, kMediaError, kMediaError},                // ERROR_READ_FAULT
    ErrorMessage{1785, kMediaError, kMediaError},              // ERROR_UNRECOGNIZED_MEDIA
    ErrorMessage{29, kDeviceFault, kDeviceFault},              // ERROR_WRITE_FAULT
    ErrorMessage{15, kDeviceUnavailable, kDeviceUnavailable},  // ERROR_INVALID_DRIVE
    ErrorMessage{20, kDeviceUnavailable, kDeviceUnavailable},  // ERROR_BAD_UNIT
    ErrorMessage{55, kDeviceUnavailable, kDeviceUnavailable},  // ERROR_DEV_NOT_EXIST
    ErrorMessage{53, kDeviceUnavailable, kDeviceUnavailable},  // ERROR_BAD_NETPATH
    ErrorMessage{67, kDeviceUnavailable, kDeviceUnavailable},  // ERROR_BAD_NET_NAME
};

}  // namespace

// For example, 112 gives "Too many files" while creating but "Disk full" while writing, whereas 5
// gives "Path/File access error" at both stages.
std::string_view fileErrorMessage(std::uint32_t error, FileStage stage) {
  // The search takes the first match, so a second row for the same code would never be reached.
  // Codes are unique now, which leaves row order free.
  const auto* const found =
      std::find_if(kErrorMessages.begin(), kErrorMessages.end(),
                   [&](const ErrorMessage& entry) { return entry.error == error; });
  // Must come before the row is read, since the end position refers to no entry. Codes 80 and 87,
  // named in the header but without a row, leave here, as does 0.
  if (found == kErrorMessages.end()) {
    return kDeviceIoError;
  }
  // Any stage other than kCreating gets the writing text, so a new FileStage value would fall
  // there silently.
  return stage == FileStage::kCreating ? found->whileCreating : found->whileWriting;
}

}  // namespace console::windows
