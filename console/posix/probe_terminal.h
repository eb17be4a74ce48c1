// Asks the terminal the probe's question (console/terminal/charset_probe.h) and waits for
// its answers at most kProbeTimeout from the asking, or until a signal comes, which stays
// on the signal pipe for the device to act on. Bytes typed meanwhile are kept as input.
#pragma once

#include <chrono>
#include <string_view>

#include "console/terminal/charset_probe.h"

namespace console {

inline constexpr std::chrono::milliseconds kProbeTimeout{300};

// False when the terminal did not take the probe whole: it is then not waited for.
[[nodiscard]] bool sendTerminalProbe(int output, std::string_view probe);
// Where no frame covered the probe's glyphs.
void eraseTerminalProbe(int output);
[[nodiscard]] ProbeReading awaitProbeAnswers(int input, int signalFd,
                                             std::chrono::steady_clock::time_point deadline);

}  // namespace console
