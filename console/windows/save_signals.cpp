#include "console/files/save_signals.h"

#include <windows.h>

#include "console/files/save_ending.h"
#include "console/windows/console_events.h"

namespace console {

namespace {

// Ctrl+C, Ctrl+Break and the console's endings (the window closed, a log-off, a
// shutdown) are endings here, as in the editor when it reads no key. Ctrl+C after
// the replace is let go; a closing console's handler holds the process for a while,
// time in which the save finishes and its status 0 stands.
class SaveConsoleEvents final : public ReplaceHooks {
 public:
  void beforeFileReplaced() override { rule_.beforeFileReplaced(); }
  void fileReplaced() override { rule_.fileReplaced(); }

 private:
  windows::ConsoleEvents events_{windows::ConsoleEvents::Interrupt::kEnding,
                                 GetStdHandle(STD_INPUT_HANDLE)};
  SaveEnding rule_{[this] { return events_.ending(); }};
};

}  // namespace

std::unique_ptr<ReplaceHooks> watchEndingSignalsWhileSaving() {
  return std::make_unique<SaveConsoleEvents>();
}

}  // namespace console
