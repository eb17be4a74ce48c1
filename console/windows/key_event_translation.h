// Turns the key events of a Windows console into DOS keys: a character as its code
// page 437 code, a key without one as 0 plus its PC scan code, the Shift, Ctrl and
// Alt forms from the same table the terminal decoder uses. Pure: no Windows header,
// so it is tested on every platform.
#pragma once

#include <cstdint>
#include <optional>

#include "console/base/key.h"

namespace console::windows {

// The fields of a KEY_EVENT_RECORD, with the Windows values.
struct KeyEvent {
  bool keyDown = true;
  std::uint16_t repeatCount = 1;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  char16_t character = 0;  // UTF-16 code unit; 0 for a key without one
  std::uint32_t controlKeyState = 0;
};

// dwControlKeyState bits.
namespace control_key {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
inline constexpr std::uint32_t kNumLock = 0x0020;
inline constexpr std::uint32_t kEnhancedKey = 0x0100;
}  // namespace control_key

// The virtual-key codes the translation treats apart.
namespace virtual_key {
inline constexpr std::uint16_t kCancel = 0x03;  // Ctrl+Break
inline constexpr std::uint16_t kBack = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kReturn = 0x0D;
inline constexpr std::uint16_t kShift = 0x10;
inline constexpr std::uint16_t kControl = 0x11;
inline constexpr std::uint16_t kMenu = 0x12;  // Alt
inline constexpr std::uint16_t kEscape = 0x1B;
inline constexpr std::uint16_t kSpace = 0x20;
inline constexpr std::uint16_t kPrior = 0x21;
inline constexpr std::uint16_t kNext = 0x22;
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kUp = 0x26;
inline constexpr std::uint16_t kRight = 0x27;
inline constexpr std::uint16_t kDown = 0x28;
inline constexpr std::uint16_t kInsert = 0x2D;
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t kDigit2 = 0x32;
inline constexpr std::uint16_t kLetterC = 0x43;
inline constexpr std::uint16_t kF1 = 0x70;  // F1-F12 are 0x70-0x7B
inline constexpr std::uint16_t kF12 = 0x7B;
}  // namespace virtual_key

struct TranslatedKey {
  std::optional<Key> key;  // none: the event is no key the console sees
  bool rejected = false;   // a character code page 437 has no code for: the console beeps
};

// One event gives at most one key; the caller repeats it repeatCount times.
[[nodiscard]] TranslatedKey translateKeyEvent(const KeyEvent& event);

// The fields of a MOUSE_EVENT_RECORD, with the Windows values; the position is the
// buffer cell, 0-based.
struct MouseEventFields {
  int column = 0;
  int row = 0;
  std::uint32_t buttonState = 0;
  std::uint32_t eventFlags = 0;
};

namespace mouse_event {
inline constexpr std::uint32_t kLeftButton = 0x0001;  // FROM_LEFT_1ST_BUTTON_PRESSED
inline constexpr std::uint32_t kMoved = 0x0001;       // dwEventFlags
inline constexpr std::uint32_t kDoubleClick = 0x0002;
inline constexpr std::uint32_t kWheeled = 0x0004;
}  // namespace mouse_event

// A press of the left button (the second of a double click too) or a turn of the
// wheel (the high word of buttonState: positive away from the operator, up); nullopt
// for releases, moves, other buttons and the horizontal wheel.
[[nodiscard]] std::optional<MouseAction> translateMouseEvent(const MouseEventFields& event);

// The key event Ctrl+C is on a console with processed input off.
[[nodiscard]] KeyEvent ctrlCKeyEvent();

}  // namespace console::windows
