/*
 * Turns the modes wanted into switch bytes, giving out only what differs from the state it
 * remembers. That state changes as the bytes are built, so the caller must send whatever it is
 * given.
 */
#include "console/terminal/terminal_modes.h"

#include <utility>

namespace console {

ModeSwitch sgrMouseReports() {
  return ModeSwitch{.on = "\x1b[?1000h\x1b[?1006h", .off = "\x1b[?1006l\x1b[?1000l"};
}

ModeSwitch cursorKeyMode(std::string_view smkx, std::string_view rmkx) {
  constexpr std::string_view kApplicationCursorKeys = "\x1b[?1h";
  if (smkx.find(kApplicationCursorKeys) == std::string_view::npos || rmkx.empty()) {
    return {};
  }
  return ModeSwitch{.on = std::string(kApplicationCursorKeys), .off = std::string(rmkx)};
}

TerminalModes::TerminalModes(TerminalModeSwitches switches) : switches_(std::move(switches)) {}

std::string TerminalModes::update() {
  std::string out;
  if (!keypadOn_ && !switches_.keypad.on.empty()) {
    out += switches_.keypad.on;
    keypadOn_ = true;
  }
  // Without bytes to switch it on, the mouse never counts as on, so no off bytes follow either.
  const bool mouse = mouseWanted_ == MouseReporting::kOn && !switches_.mouse.on.empty();
  if (mouse != mouseOn_) {
    out += mouse ? switches_.mouse.on : switches_.mouse.off;
    mouseOn_ = mouse;
  }
  return out;
}

// Undoes the modes in reverse order; mouseWanted_ stays, so the next update can restore reporting.
std::string TerminalModes::leave() {
  std::string out;
  if (mouseOn_) {
    out += switches_.mouse.off;
    mouseOn_ = false;
  }
  if (keypadOn_) {
    out += switches_.keypad.off;
    keypadOn_ = false;
  }
  return out;
}

}  // namespace console
