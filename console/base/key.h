// Keys as the DOS keyboard reports them: one character, or for a key without a
// character code, character 0 followed by the PC scan code. The terminal's mouse
// reports travel with the keys, in the order they came, as keys of a kind of their own
// that only the main menu reads (Console::readInputNow); every other reader passes
// over them.
#pragma once

namespace console {

enum class MouseAction : unsigned char { kLeftClick, kWheelUp, kWheelDown };

// What the mouse did, at a screen cell (1-based).
struct MouseEvent {
  MouseAction action = MouseAction::kLeftClick;
  int row = 1;
  int column = 1;
  friend constexpr bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

class Key {
 public:
  // A key without a character code, known by its PC scan code.
  friend constexpr Key extendedKey(unsigned char scanCode) {
    return Key(0, scanCode, Kind::kExtended, {});
  }
  // A key that types the character of this code page 437 code.
  friend constexpr Key characterKey(unsigned char code) {
    return Key(code, 0, Kind::kCharacter, {});
  }
  // A mouse report; it types nothing.
  friend constexpr Key mouseKey(MouseEvent event) { return Key(0, 0, Kind::kMouse, event); }

  [[nodiscard]] constexpr bool isExtended() const { return kind_ == Kind::kExtended; }
  [[nodiscard]] constexpr bool isMouse() const { return kind_ == Kind::kMouse; }
  // 0 for a key that types a character.
  [[nodiscard]] constexpr unsigned char scanCode() const { return scanCode_; }
  // 0 for an extended key, as DOS reports it.
  [[nodiscard]] constexpr unsigned char character() const { return character_; }
  // Only for a mouse report.
  [[nodiscard]] constexpr MouseEvent mouse() const { return mouse_; }

  friend constexpr bool operator==(const Key&, const Key&) = default;

 private:
  enum class Kind : unsigned char { kCharacter, kExtended, kMouse };

  constexpr Key(unsigned char character, unsigned char scanCode, Kind kind, MouseEvent mouse)
      : character_(character), scanCode_(scanCode), kind_(kind), mouse_(mouse) {}

  unsigned char character_;
  unsigned char scanCode_;
  Kind kind_;
  MouseEvent mouse_;
};

constexpr Key extendedKey(unsigned char scanCode);
constexpr Key characterKey(unsigned char code);
constexpr Key mouseKey(MouseEvent event);

// PC scan codes of the keys that have no character code.
namespace scan {
inline constexpr unsigned char kF1 = 59;  // F1-F10 are 59-68
inline constexpr unsigned char kF11 = 133;
inline constexpr unsigned char kF12 = 134;
inline constexpr unsigned char kShiftF1 = 84;  // Shift+F1-F10 are 84-93
inline constexpr unsigned char kShiftF11 = 135;
inline constexpr unsigned char kShiftF12 = 136;
inline constexpr unsigned char kCtrlF1 = 94;  // Ctrl+F1-F10 are 94-103
inline constexpr unsigned char kCtrlF11 = 137;
inline constexpr unsigned char kCtrlF12 = 138;
inline constexpr unsigned char kAltF1 = 104;  // Alt+F1-F10 are 104-113
inline constexpr unsigned char kAltF11 = 139;
inline constexpr unsigned char kAltF12 = 140;
inline constexpr unsigned char kHome = 71;
inline constexpr unsigned char kUp = 72;
inline constexpr unsigned char kPageUp = 73;
inline constexpr unsigned char kLeft = 75;
inline constexpr unsigned char kRight = 77;
inline constexpr unsigned char kEnd = 79;
inline constexpr unsigned char kDown = 80;
inline constexpr unsigned char kPageDown = 81;
inline constexpr unsigned char kInsert = 82;
inline constexpr unsigned char kDelete = 83;
inline constexpr unsigned char kShiftTab = 15;
// A key whose bytes no table knows (an escape sequence of a keyboard mode not
// foreseen): it types nothing, and where keys without a character beep, it beeps.
inline constexpr unsigned char kUnknown = 0;
}  // namespace scan

// Character codes the console services act on.
namespace code {
inline constexpr unsigned char kNul = 0;
inline constexpr unsigned char kCtrlC = 3;
inline constexpr unsigned char kBell = 7;
inline constexpr unsigned char kBackspace = 8;
inline constexpr unsigned char kTab = 9;
inline constexpr unsigned char kEnter = 13;
inline constexpr unsigned char kEndOfFile = 26;  // Ctrl+Z, which ends a DOS text file
inline constexpr unsigned char kEsc = 27;
}  // namespace code

}  // namespace console
