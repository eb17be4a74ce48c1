#include "console/save_signals.h"

namespace console {

// Windows has no ending signals; Ctrl+C and closing the window reach a program through
// its console, which prompter does not open to save.
std::unique_ptr<ReplaceHooks> watchEndingSignalsWhileSaving() {
  return std::make_unique<ReplaceHooks>();
}

}  // namespace console
