// The kind of file error that an errno value means to the operator.
#pragma once

#include "console/file_error.h"

namespace console {

// Error numbers mean different things while a file is made and while its text is
// written: running out of space at creation means the folder is full.
enum class FileStage { kCreating, kWriting };

[[nodiscard]] FileError fileErrorFromErrno(int error, FileStage stage);

}  // namespace console
