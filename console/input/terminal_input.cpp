/*
 * Pairs the decoder with a single deadline, which feed sets while bytes are pending and
 * expireIfDue clears.
 */
#include "console/input/terminal_input.h"

#include <utility>

namespace console {

TerminalInput::TerminalInput(KeyDecoder::Charset charset, std::chrono::milliseconds escapeDelay,
                             TerminalKeys terminalKeys)
    : decoder_(charset, KeyDecoder::EscapeMode::kTerminal, std::move(terminalKeys)),
      escapeDelay_(escapeDelay) {}

void TerminalInput::feed(std::string_view bytes, TimePoint at, std::deque<Key>& keys) {
  decoder_.feed(bytes, keys);
  // Each feed restarts the delay: at 50 ms, ESC at 100 and [ at 120 move the deadline from 150 to
  // 170.
  deadline_.reset();
  if (decoder_.pending()) {
    deadline_ = at + escapeDelay_;
  }
}

void TerminalInput::expireIfDue(TimePoint now, std::deque<Key>& keys) {
  if (deadline_ && now >= *deadline_) {
    deadline_.reset();
    decoder_.expire(keys);
  }
}

}  // namespace console
