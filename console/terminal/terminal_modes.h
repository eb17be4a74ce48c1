// The modes a terminal is switched into while the program draws, and out of on every
// ending and around a stop: the keypad's transmit mode (terminfo's smkx and rmkx, so
// that st and xterm send the keys their entry names) and the mouse's reports. Each
// mode is one pair of switches; a pair left empty is a mode the terminal does not get.
#pragma once

#include <string>

#include "console/screen/console_device.h"

namespace console {

struct ModeSwitch {
  std::string on;
  std::string off;
};

struct TerminalModeSwitches {
  ModeSwitch keypad;
  ModeSwitch mouse;
};

// xterm's button reports (1000) in the SGR form (1006), which has no byte limits on
// the position and tells a press from a release.
[[nodiscard]] ModeSwitch sgrMouseReports();

class TerminalModes {
 public:
  explicit TerminalModes(TerminalModeSwitches switches = {});

  void setMouseReporting(MouseReporting reporting) { mouseWanted_ = reporting; }
  // The bytes that bring the terminal into the modes wanted now; empty when it is in
  // them.
  [[nodiscard]] std::string update();
  // The bytes that take the terminal out of every mode it was put in. Another update
  // puts it back.
  [[nodiscard]] std::string leave();

 private:
  TerminalModeSwitches switches_;
  MouseReporting mouseWanted_ = MouseReporting::kOff;
  bool keypadOn_ = false;
  bool mouseOn_ = false;
};

}  // namespace console
