// Terminals that say they are more than they are: what of a program's output reaches the
// emulator of one that ignores REP although its TERM offers it (mosh, older emulators),
// or of one at the level of ANSI.SYS (a PC BBS client: text, CUP, the four moves, ED,
// EL, SGR 0/1/5/7/30-37/40-47 and the cursor report; every other sequence ignored, and
// any other SGR parameter). Such a terminal answers the cursor report from its own
// screen, as the emulator does once the rest is taken out. ANSI.SYS also wraps at once:
// a glyph in the last column takes the cursor to the next row's start, and in the bottom
// row scrolls the screen, where the emulator would wait for the next glyph.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

enum class TerminalLevel { kFull, kWithoutRepeat, kAnsiSys };

// Takes out of a byte stream, which may be cut anywhere, what such a terminal ignores.
class SequenceFilter {
 public:
  SequenceFilter(TerminalLevel level, int rows, int columns)
      : level_(level), rows_(rows), columns_(columns) {}

  // The bytes that reach the emulator; an unfinished sequence waits for the next call.
  [[nodiscard]] std::string pass(std::string_view bytes);

 private:
  [[nodiscard]] std::string controlSequence(std::string_view sequence);
  [[nodiscard]] std::string ansiSysSequence(std::string_view parameters, char final);
  void passByte(char byte, std::string& out);
  void followCursor(std::string_view parameters, char final);

  TerminalLevel level_;
  int rows_;
  int columns_;
  // Where an ANSI.SYS-level terminal's cursor is, followed through what reaches the
  // emulator, so that its wrap can be made to come at once.
  int row_ = 1;
  int column_ = 1;
  std::string unfinished_;  // an escape sequence begun and not yet ended
};

}  // namespace testing_support
