/*
 * Throws ProgramExit when endingStatus_ gives a nonzero status, and otherwise simply returns.
 */
#include "console/save_ending.h"

#include "console/program_exit.h"

namespace console {

void SaveEnding::beforeFileReplaced() {
  if (const int status = endingStatus_(); status != 0) {
    throw ProgramExit{status, {}};
  }
}

}  // namespace console
