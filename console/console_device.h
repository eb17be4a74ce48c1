// What the console needs from the world outside the process: a place to show the
// screen, a bell, arriving keys and the time. The host terminal backend is one;
// the tests' scripted device is another.
#pragma once

#include <chrono>
#include <deque>
#include <optional>

#include "console/key.h"
#include "console/replace_hooks.h"
#include "console/screen.h"

namespace console {

using Clock = std::chrono::system_clock;

// It hears of the moment a save takes effect, so that an ending tells the truth about it.
class ConsoleDevice : public ReplaceHooks {
 public:
  // Shows the screen as it stands; the hardware cursor is visible at the screen's
  // cursor only when showCursor is set.
  virtual void present(const Screen& screen, bool showCursor) = 0;
  // Sounds the bell; the console presents the screen first.
  virtual void ringBell() = 0;
  // Appends the keys that have already arrived, without waiting.
  virtual void takeArrivedKeys(std::deque<Key>& keys) = 0;
  // Waits until at least one key has arrived or the deadline has passed (no deadline:
  // as long as it takes), then appends the keys that have arrived.
  virtual void waitForKeys(std::deque<Key>& keys, std::optional<Clock::time_point> deadline) = 0;
  [[nodiscard]] virtual Clock::time_point now() const = 0;
  // The time of day that local time shows at t, as seconds since midnight.
  [[nodiscard]] virtual std::chrono::seconds localTimeOfDay(Clock::time_point t) const = 0;
  // True when both keyboard and screen are a terminal the operator sits at.
  [[nodiscard]] virtual bool interactive() const = 0;
};

}  // namespace console
