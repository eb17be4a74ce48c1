// The keys a terminfo entry names the bytes of, beside the decoder's built-in table:
// a terminal (or PuTTY's keyboard modes, TERM=putty-sco) whose keys send other bytes
// than xterm's is decoded as its entry says. The host reads each capability by name.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "console/base/key.h"
#include "console/input/key_decoder.h"
#include "console/input/key_forms.h"

namespace console {

struct TerminfoKeyName {
  std::string_view capability;
  Key key;
};

inline constexpr std::array kTerminfoKeyNames = {
    TerminfoKeyName{"kbs", characterKey(code::kBackspace)},
    TerminfoKeyName{"kich1", extendedKey(scan::kInsert)},
    TerminfoKeyName{"kdch1", extendedKey(scan::kDelete)},
    TerminfoKeyName{"khome", extendedKey(scan::kHome)},
    TerminfoKeyName{"kend", extendedKey(scan::kEnd)},
    TerminfoKeyName{"kpp", extendedKey(scan::kPageUp)},
    TerminfoKeyName{"knp", extendedKey(scan::kPageDown)},
    TerminfoKeyName{"kcuu1", extendedKey(scan::kUp)},
    TerminfoKeyName{"kcud1", extendedKey(scan::kDown)},
    TerminfoKeyName{"kcuf1", extendedKey(scan::kRight)},
    TerminfoKeyName{"kcub1", extendedKey(scan::kLeft)},
    TerminfoKeyName{"kf1", extendedKey(scan::kF1)},
    TerminfoKeyName{"kf2", extendedKey(scan::kF1 + 1)},
    TerminfoKeyName{"kf3", extendedKey(scan::kF1 + 2)},
    TerminfoKeyName{"kf4", extendedKey(scan::kF1 + 3)},
    TerminfoKeyName{"kf5", extendedKey(scan::kF1 + 4)},
    TerminfoKeyName{"kf6", extendedKey(scan::kF1 + 5)},
    TerminfoKeyName{"kf7", extendedKey(scan::kF1 + 6)},
    TerminfoKeyName{"kf8", extendedKey(scan::kF1 + 7)},
    TerminfoKeyName{"kf9", extendedKey(scan::kF1 + 8)},
    TerminfoKeyName{"kf10", extendedKey(scan::kF1 + 9)},
    TerminfoKeyName{"kf11", extendedKey(scan::kF11)},
    TerminfoKeyName{"kf12", extendedKey(scan::kF12)},
};

// Adds the key the capability names with these bytes. Bytes that a typed character
// could be (printable ones, or none) are not a key's and are left out.
void addTerminfoKey(TerminalKeys& keys, Key key, std::string_view bytes);

// Where one sequence names Backspace and another key (putty-sco gives DEL for both
// kbs and kdch1), the terminal's erase character (termios VERASE) tells which key
// sends it: Backspace where the sequence is the erase character, the other key where
// it is not. Without an erase character it is Backspace.
[[nodiscard]] TerminalKeys settleSharedSequences(const TerminalKeys& keys,
                                                 std::optional<char> eraseCharacter);

}  // namespace console
