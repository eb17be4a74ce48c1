// Raw keyboard mode on a terminal for as long as the object lives: keys arrive one by
// one, unechoed, with Ctrl+C, Ctrl+Z, Ctrl+S and Enter as plain bytes. Output processing
// is left as it was unless the owner sends its own line ends.
#pragma once

#include <termios.h>

#include <optional>

#include "console/base/output_modes.h"

namespace console {

// kAsTheyWere: text written meanwhile keeps its usual line ends. kLineFeedOnly: the
// driver adds no CR to a LF (ONLCR off), so that the renderer's LF moves down one row
// and each row start costs the one CR it sends.
enum class OutputLineEnds { kAsTheyWere, kLineFeedOnly };

// What a LF written to fd does: where fd is no terminal, nothing but LF.
[[nodiscard]] LineFeed lineFeedOf(int fd);
// The terminal's erase character (VERASE); nullopt where fd is no terminal or the
// character is switched off.
[[nodiscard]] std::optional<char> eraseCharacterOf(int fd);

class TerminalMode {
 public:
  // Throws std::system_error when fd is no terminal or its settings cannot be changed.
  explicit TerminalMode(int fd, OutputLineEnds lineEnds = OutputLineEnds::kAsTheyWere);
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  ~TerminalMode();

  // The settings as they were before, while the program is stopped.
  void restore() noexcept;
  // Raw mode again, when the program continues.
  void reapply() noexcept;

 private:
  int fd_;
  termios saved_{};
  termios raw_{};
};

}  // namespace console
