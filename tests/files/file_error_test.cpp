// The kinds of file error: the operator's text for each, and what the POSIX host's
// error numbers mean at each stage of a save.
#include "console/files/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "console/posix/file_error_from_errno.h"

namespace {

using console::FileError;
using console::FileStage;

// Checks two mappings row by row: from an error kind to the operator's text, and from a POSIX
// error number to an error kind. The second also takes the stage of the save, because one number
// can mean different things while a file is created and while it is written. A changed message or
// mapping fails on its own row.
TEST(FileError, EachKindHasTheOperatorsText) {
  const std::pair<FileError, std::string_view> texts[] = {
      {FileError::kPathNotFound, "Path not found"},
      {FileError::kAccessError, "Path/File access error"},
      {FileError::kPermissionDenied, "Permission denied"},
      {FileError::kTooManyFiles, "Too many files"},
      {FileError::kDiskFull, "Disk full"},
      {FileError::kDiskNotReady, "Disk not ready"},
      {FileError::kMediaError, "Disk-media error"},
      {FileError::kDeviceFault, "Device fault"},
      {FileError::kDeviceUnavailable, "Device unavailable"},
      {FileError::kDeviceIoError, "Device I/O error"},
  };
  for (const auto& [error, text] : texts) {
    EXPECT_EQ(console::fileErrorMessage(error), text);
  }
}

struct ErrnoCase {
  int error;
  FileError whileCreating;
  FileError whileWriting;
};

// Only ENOSPC and EFBIG differ between the stages. ENOSPC while creating means no room for another
// file and gives kTooManyFiles; while writing it means no room for data and gives kDiskFull. The
// error number is printed on failure to identify the row.
TEST(FileErrorFromErrno, DependsOnTheStageWhereItMatters) {
  const ErrnoCase cases[] = {
      {ENOENT, FileError::kPathNotFound, FileError::kPathNotFound},
      {EACCES, FileError::kAccessError, FileError::kAccessError},
      {ELOOP, FileError::kAccessError, FileError::kAccessError},
      {EROFS, FileError::kPermissionDenied, FileError::kPermissionDenied},
      {EMFILE, FileError::kTooManyFiles, FileError::kTooManyFiles},
      {ENOSPC, FileError::kTooManyFiles, FileError::kDiskFull},
      {EFBIG, FileError::kDeviceIoError, FileError::kDiskFull},
      {ENODEV, FileError::kDeviceUnavailable, FileError::kDeviceUnavailable},
      {EIO, FileError::kDeviceIoError, FileError::kDeviceIoError},
  };
  for (const ErrnoCase& c : cases) {
    EXPECT_EQ(console::fileErrorFromErrno(c.error, FileStage::kCreating), c.whileCreating)
        << c.error;
    EXPECT_EQ(console::fileErrorFromErrno(c.error, FileStage::kWriting), c.whileWriting) << c.error;
  }
}

}  // namespace
