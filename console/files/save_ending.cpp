#include "console/files/save_ending.h"

#include "console/base/program_exit.h"

namespace console {

void SaveEnding::beforeFileReplaced() {
  if (const int status = endingStatus_(); status != 0) {
    throw ProgramExit{status, {}};
  }
}

}  // namespace console
