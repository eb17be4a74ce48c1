#include "console/posix/file_error_from_errno.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace console {

namespace {

struct ErrnoKinds {
  int error;
  FileError whileCreating;
  FileError whileWriting;
};

using enum FileError;

// The codes for a missing or unusable medium are Linux's; other systems report such a
// medium otherwise (most often as EIO, a device I/O error).
constexpr std::array kErrnoKinds{
    ErrnoKinds{ENOENT, kPathNotFound, kPathNotFound},
    ErrnoKinds{ENOTDIR, kPathNotFound, kPathNotFound},
    ErrnoKinds{EACCES, kAccessError, kAccessError},
    ErrnoKinds{EPERM, kAccessError, kAccessError},
    ErrnoKinds{EISDIR, kAccessError, kAccessError},
    // A symbolic link that leads back to itself: the name is there but opens nothing.
    ErrnoKinds{ELOOP, kAccessError, kAccessError},
    ErrnoKinds{EROFS, kPermissionDenied, kPermissionDenied},
    ErrnoKinds{ETXTBSY, kPermissionDenied, kPermissionDenied},
    ErrnoKinds{EBUSY, kPermissionDenied, kPermissionDenied},
    ErrnoKinds{EAGAIN, kPermissionDenied, kPermissionDenied},
    ErrnoKinds{EMFILE, kTooManyFiles, kTooManyFiles},
    ErrnoKinds{ENFILE, kTooManyFiles, kTooManyFiles},
    ErrnoKinds{ENOSPC, kTooManyFiles, kDiskFull},
    ErrnoKinds{EDQUOT, kTooManyFiles, kDiskFull},
    ErrnoKinds{EFBIG, kDeviceIoError, kDiskFull},
#ifdef ENOMEDIUM
    ErrnoKinds{ENOMEDIUM, kDiskNotReady, kDiskNotReady},
#endif
#ifdef EMEDIUMTYPE
    ErrnoKinds{EMEDIUMTYPE, kMediaError, kMediaError},
#endif
    ErrnoKinds{ENXIO, kDeviceUnavailable, kDeviceUnavailable},
    ErrnoKinds{ENODEV, kDeviceUnavailable, kDeviceUnavailable},
};

}  // namespace

FileError fileErrorFromErrno(int error, FileStage stage) {
  const auto* const found =
      std::find_if(kErrnoKinds.begin(), kErrnoKinds.end(),
                   [&](const ErrnoKinds& entry) { return entry.error == error; });
  if (found == kErrnoKinds.end()) {
    return kDeviceIoError;
  }
  return stage == FileStage::kCreating ? found->whileCreating : found->whileWriting;
}

}  // namespace console
