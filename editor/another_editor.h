// One paysetup at a time on a door's credit.cnf: the lock taken for the whole run, and
// the question a second paysetup asks before it goes on beside the first.
#pragma once

#include <filesystem>
#include <memory>

#include "console/files/file_lock.h"
#include "console/screen/console.h"

namespace editor {

// The lock of the folder's credit.cnf for this run, or none. Where another paysetup
// holds it the operator is told who and asked whether to go on anyway: a No ends the
// run as a refused confirmation does (ProgramExit, status 0); with keys from a file or
// pipe nobody can be asked, and the run ends with one line and status 1.
[[nodiscard]] std::unique_ptr<console::FileLock> lockForThisRun(
    console::Console& console, const std::filesystem::path& directory);

}  // namespace editor
