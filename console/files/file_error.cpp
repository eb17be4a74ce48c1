/*
 * Gives each kind of file error its message from a table indexed by the enum's value, with the
 * table's order checked at compile time.
 */
#include "console/files/file_error.h"

#include <array>
#include <cstddef>

namespace console {

namespace {

struct ErrorText {
  FileError error;
  std::string_view message;
};

constexpr std::array kErrorTexts{
    ErrorText{FileError::kPathNotFound, "Path not found"},
    ErrorText{FileError::kAccessError, "Path/File access error"},
    ErrorText{FileError::kPermissionDenied, "Permission denied"},
    ErrorText{FileError::kTooManyFiles, "Too many files"},
    ErrorText{FileError::kDiskFull, "Disk full"},
    ErrorText{FileError::kDiskNotReady, "Disk not ready"},
    ErrorText{FileError::kMediaError, "Disk-media error"},
    ErrorText{FileError::kDeviceFault, "Device fault"},
    ErrorText{FileError::kDeviceUnavailable, "Device unavailable"},
    ErrorText{FileError::kDeviceIoError, "Device I/O error"},
};

// Each kind's text at the kind's place, so that the kind indexes the table.
constexpr bool inKindOrder() {
  // Two rows swapped, or one left out in the middle, stop the build here.
  for (std::size_t i = 0; i < kErrorTexts.size(); ++i) {
    if (static_cast<std::size_t>(kErrorTexts[i].error) != i) {
      return false;
    }
  }
  // The loop alone would accept a table that ends early. This covers the whole enum as long as
  // kDeviceIoError stays its last value.
  return kErrorTexts.back().error == FileError::kDeviceIoError;
}
static_assert(inKindOrder());

}  // namespace

std::string_view fileErrorMessage(FileError error) {
  // A value outside the enum makes at() throw.
  return kErrorTexts.at(static_cast<std::size_t>(error)).message;
}

}  // namespace console
