// How long a terminal may take to send the rest of a sequence after its ESC. Links
// that deliver bytes in bursts (SSH over mobile networks, telnet in character mode,
// serial lines) can hold a sequence's bytes apart by tens of milliseconds, so the
// default leaves room for them; ESCDELAY sets it in milliseconds, as curses programs
// read it.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace console {

inline constexpr std::chrono::milliseconds kDefaultEscapeDelay{100};
inline constexpr std::chrono::milliseconds kLongestEscapeDelay{10000};

// The delay that the value of ESCDELAY asks for: a whole number of milliseconds from 0
// to 10000. No value, or any other text, gives the default.
[[nodiscard]] std::chrono::milliseconds escapeDelayFrom(std::optional<std::string_view> escdelay);

}  // namespace console
