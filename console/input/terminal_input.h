// Keys from the bytes a terminal sends, with the time they arrived: an ESC is the Esc
// key only when nothing follows it within the escape delay. The caller reads the
// bytes and waits; this decides, without any I/O, what they are and when to stop
// waiting for the rest of a sequence.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string_view>

#include "console/base/key.h"
#include "console/input/key_decoder.h"

namespace console {

class TerminalInput {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  TerminalInput(KeyDecoder::Charset charset, std::chrono::milliseconds escapeDelay,
                TerminalKeys terminalKeys = {});

  // The bytes from now on are read in another charset.
  void useCharset(KeyDecoder::Charset charset) { decoder_.useCharset(charset); }
  // Decodes bytes that arrived at `at`, appending every key they complete.
  void feed(std::string_view bytes, TimePoint at, std::deque<Key>& keys);
  // When the bytes fed so far end inside a sequence, a lone ESC or a character: the
  // time at which they are taken as complete. None when nothing is pending.
  [[nodiscard]] std::optional<TimePoint> deadline() const { return deadline_; }
  // From the deadline on, the pending bytes become what they are alone (ESC is Esc);
  // before it, nothing happens.
  void expireIfDue(TimePoint now, std::deque<Key>& keys);
  // Characters dropped since the last call; the console beeps for each.
  int takeRejectedCount() { return decoder_.takeRejectedCount(); }

 private:
  KeyDecoder decoder_;
  std::chrono::milliseconds escapeDelay_;
  std::optional<TimePoint> deadline_;
};

}  // namespace console
