#include "console/files/save_signals.h"

#include <csignal>
#include <vector>

#include "console/base/exit_status.h"
#include "console/base/program_exit.h"
#include "console/posix/signal_pipe.h"

namespace console {

namespace {

class SaveSignals final : public ReplaceHooks {
 public:
  // A stop waits until the save can be cancelled or is done; it then stops the
  // program, which continues where it was.
  void beforeFileReplaced() override {
    for (const SignalEvent& event : signals_.take()) {
      if (event.meaning == SignalMeaning::kStops) {
        signals_.stopProcess();
      } else if (event.meaning == SignalMeaning::kEnds) {
        throw ProgramExit{signalStatus(event.signal), {}, event.signal};
      }
    }
  }
  // Ending signals that come from now on are dropped with the pipe: the save is done.
  void fileReplaced() override {}

 private:
  SignalPipe signals_;
};

}  // namespace

std::unique_ptr<ReplaceHooks> watchEndingSignalsWhileSaving() {
  return std::make_unique<SaveSignals>();
}

}  // namespace console
