// Raw keyboard mode on a terminal for as long as the object lives: keys arrive one by
// one, unechoed, with Ctrl+C, Ctrl+Z, Ctrl+S and Enter as plain bytes. Output processing
// is left as it was, so text written meanwhile keeps its usual line ends.
#pragma once

#include <termios.h>

namespace console {

class TerminalMode {
 public:
  // Throws std::system_error when fd is no terminal or its settings cannot be changed.
  explicit TerminalMode(int fd);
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
