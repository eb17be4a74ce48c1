/*
 * Throws a pending ending to cancel the save, or turns it into success once a file was replaced.
 */
#include "console/files/save_ending.h"

namespace console {

ProgramExit SaveRule::endingFor(ProgramExit ending) const {
  return replaced_ ? ProgramExit{kSuccessStatus, {}} : std::move(ending);
}

void SaveEnding::beforeFileReplaced() {
  if (std::optional<ProgramExit> ending = endingHeard_()) {
    throw rule_.endingFor(std::move(*ending));
  }
}

}  // namespace console
