// Terminals that say they are more than they are: what of a program's output reaches the
// emulator of one that ignores REP although its TERM offers it (mosh, older emulators),
// or of one at the level of ANSI.SYS (a PC BBS client: text, CUP, the four moves, ED,
// EL, SGR 0/1/5/7/30-37/40-47 and the cursor report; every other sequence ignored, and
// any other SGR parameter). Such a terminal answers the cursor report from its own
// screen, as the emulator does once the rest is taken out.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

enum class TerminalLevel { kFull, kWithoutRepeat, kAnsiSys };

// Takes out of a byte stream, which may be cut anywhere, what such a terminal ignores.
class SequenceFilter {
 public:
  explicit SequenceFilter(TerminalLevel level) : level_(level) {}

  // The bytes that reach the emulator; an unfinished sequence waits for the next call.
  [[nodiscard]] std::string pass(std::string_view bytes);

 private:
  [[nodiscard]] std::string controlSequence(std::string_view sequence) const;
  [[nodiscard]] std::string ansiSysSequence(std::string_view parameters, char final) const;

  TerminalLevel level_;
  std::string unfinished_;  // an escape sequence begun and not yet ended
};

}  // namespace testing_support
