#include "console/files/save_signals.h"

#include <optional>

#include "console/base/exit_status.h"
#include "console/files/save_ending.h"
#include "console/posix/signal_pipe.h"

namespace console {

namespace {

// A stop waits until the save can be cancelled or is done; it then stops the program,
// which continues where it was. Ending signals that come once the file is replaced are
// dropped with the pipe: the save is done.
class SaveSignals final : public ReplaceHooks {
 public:
  void beforeFileReplaced() override { rule_.beforeFileReplaced(); }
  void fileReplaced() override { rule_.fileReplaced(); }

 private:
  std::optional<ProgramExit> endingHeard() {
    std::optional<ProgramExit> ending;
    for (const SignalEvent& event : signals_.take()) {
      if (event.meaning == SignalMeaning::kStops) {
        signals_.stopProcess();
      } else if (event.meaning == SignalMeaning::kEnds && !ending) {
        ending = ProgramExit{signalStatus(event.signal), {}, event.signal};
      }
    }
    return ending;
  }

  SignalPipe signals_;
  SaveEnding rule_{[this] { return endingHeard(); }};
};

}  // namespace

std::unique_ptr<ReplaceHooks> watchEndingSignalsWhileSaving() {
  return std::make_unique<SaveSignals>();
}

}  // namespace console
