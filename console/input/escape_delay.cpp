/*
 * Takes the text whole or falls back to the default delay; nothing is clamped.
 */
#include "console/input/escape_delay.h"

#include <charconv>

namespace console {

std::chrono::milliseconds escapeDelayFrom(std::optional<std::string_view> escdelay) {
  if (!escdelay || escdelay->empty()) {
    return kDefaultEscapeDelay;
  }
  long long value = 0;
  const char* const end = escdelay->data() + escdelay->size();
  const auto [stop, error] = std::from_chars(escdelay->data(), end, value);
  // from_chars reports no error for "50ms": it yields 50, and only stop != end rejects it.
  if (error != std::errc{} || stop != end || value < 0 || value > kLongestEscapeDelay.count()) {
    return kDefaultEscapeDelay;
  }
  return std::chrono::milliseconds{value};
}

}  // namespace console
