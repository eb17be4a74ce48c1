// The DOS forms of the keys with Shift, Ctrl and Alt: the PC scan codes that every
// host turns its keystrokes into, so that one keystroke gives one key whichever host
// the program runs on.
#pragma once

#include <array>

#include "console/base/key.h"

namespace console::key_forms {

// Modifier bits; the same as xterm's modifier parameter minus one.
inline constexpr unsigned kShift = 1;
inline constexpr unsigned kAlt = 2;
inline constexpr unsigned kCtrl = 4;

// The PC's Ctrl+2 (and Ctrl+Space), which has no character: NUL.
inline constexpr unsigned char kCtrlSpaceScan = 3;
inline constexpr unsigned char kAltEscScan = 1;

// The PC scan codes of one key, plain and with each modifier.
struct ScanCodes {
  unsigned char plain;
  unsigned char shift;
  unsigned char ctrl;
  unsigned char alt;
};

// When several modifiers are held, Alt wins over Ctrl, Ctrl over Shift.
constexpr unsigned char scanCodeFor(const ScanCodes& codes, unsigned modifiers) {
  if ((modifiers & kAlt) != 0) {
    return codes.alt;
  }
  if ((modifiers & kCtrl) != 0) {
    return codes.ctrl;
  }
  if ((modifiers & kShift) != 0) {
    return codes.shift;
  }
  return codes.plain;
}

inline constexpr ScanCodes kUp{scan::kUp, scan::kUp, 141, 152};
inline constexpr ScanCodes kDown{scan::kDown, scan::kDown, 145, 160};
inline constexpr ScanCodes kLeft{scan::kLeft, scan::kLeft, 115, 155};
inline constexpr ScanCodes kRight{scan::kRight, scan::kRight, 116, 157};
inline constexpr ScanCodes kHome{scan::kHome, scan::kHome, 119, 151};
inline constexpr ScanCodes kEnd{scan::kEnd, scan::kEnd, 117, 159};
inline constexpr ScanCodes kPageUp{scan::kPageUp, scan::kPageUp, 132, 153};
inline constexpr ScanCodes kPageDown{scan::kPageDown, scan::kPageDown, 118, 161};
inline constexpr ScanCodes kInsert{scan::kInsert, scan::kInsert, 146, 162};
inline constexpr ScanCodes kDelete{scan::kDelete, scan::kDelete, 147, 163};
// Tab with a modifier: Shift+Tab is its own key (a terminal's back tab), and with
// Ctrl or Alt it is Ctrl+Tab or Alt+Tab.
inline constexpr ScanCodes kModifiedTab{scan::kShiftTab, scan::kShiftTab, 148, 165};

// F1-F12.
constexpr ScanCodes functionKey(int n) {
  if (n == 11) {
    return {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11};
  }
  if (n == 12) {
    return {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12};
  }
  const auto offset = static_cast<unsigned char>(n - 1);
  return {static_cast<unsigned char>(scan::kF1 + offset),
          static_cast<unsigned char>(scan::kShiftF1 + offset),
          static_cast<unsigned char>(scan::kCtrlF1 + offset),
          static_cast<unsigned char>(scan::kAltF1 + offset)};
}

namespace detail {

constexpr std::array<unsigned char, 128> buildAltCodes() {
  std::array<unsigned char, 128> codes{};
  const auto row = [&codes](const char* keys, unsigned char first) {
    for (const char* key = keys; *key != '\0'; ++key) {
      codes[static_cast<unsigned char>(*key)] = first;
      if (*key >= 'a' && *key <= 'z') {
        codes[static_cast<unsigned char>(*key - 'a' + 'A')] = first;
      }
      ++first;
    }
  };
  row("qwertyuiop[]", 16);
  row("asdfghjkl;'`", 30);
  row("\\zxcvbnm,./", 43);
  row("1234567890-=", 120);
  codes[code::kEsc] = kAltEscScan;
  codes[code::kBackspace] = 14;
  codes[code::kEnter] = 28;
  codes[code::kTab] = kModifiedTab.alt;
  return codes;
}

inline constexpr auto kAltCodes = detail::buildAltCodes();

}  // namespace detail

// The key that Alt and the key of a character code give: 0 plus the scan code of the
// key on the PC keyboard, or the character itself for one without an Alt form.
inline Key altFormOf(unsigned char code) {
  if (code < detail::kAltCodes.size() && detail::kAltCodes[code] != 0) {
    return extendedKey(detail::kAltCodes[code]);
  }
  return characterKey(code);
}

}  // namespace console::key_forms
