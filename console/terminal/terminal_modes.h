// The modes a terminal is switched into while the program draws, and out of on every
// ending and around a stop: the cursor keys' application mode (from terminfo's smkx,
// with its rmkx, so that st and xterm send the arrows their entry names) and the
// mouse's reports. Each
// mode is one pair of switches; a pair left empty is a mode the terminal does not get.
#pragma once

#include <string>
#include <string_view>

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

// Of the entry's smkx, only the cursor keys' application mode (ESC [ ? 1 h), which
// makes the arrows send what the entry names; its ESC = would put the numeric keypad
// in application mode, where st, rxvt-unicode, mlterm and PuTTY send the same bytes
// for a digit and for the arrow on its key with NumLock off. rmkx whole on the way
// back. Empty where smkx has no such part or the entry no rmkx.
[[nodiscard]] ModeSwitch cursorKeyMode(std::string_view smkx, std::string_view rmkx);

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
