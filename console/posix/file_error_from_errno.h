// The kind of file error that an errno value means to the operator.
#pragma once

#include "console/files/file_error.h"

namespace console {

[[nodiscard]] FileError fileErrorFromErrno(int error, FileStage stage);

}  // namespace console
