// Asks the terminal the charset probe's question (console/terminal/charset_probe.h) and waits
// for its answer at most kProbeTimeout, or until a signal comes, which stays on the
// signal pipe for the device to act on. Bytes typed meanwhile are kept as input.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "console/base/output_modes.h"

namespace console {

inline constexpr std::chrono::milliseconds kProbeTimeout{300};

struct ProbeOutcome {
  std::optional<Charset> charset;  // nullopt: no answer that tells, the locale stands
  std::string typed;
};

[[nodiscard]] ProbeOutcome probeTerminalCharset(int input, int output, int signalFd);

}  // namespace console
