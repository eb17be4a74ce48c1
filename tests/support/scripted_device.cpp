/*
 * Plays queued arrivals to the program and records what it presents. waitForKeys moves the fake
 * clock and hands over the front arrival, while takeArrivedKeys hands over only keys typed ahead;
 * the poll count they share tells a busy loop from a program that waits.
 */
#include "tests/support/scripted_device.h"

namespace testing_support {

ScriptedDevice& ScriptedDevice::arrive(std::vector<console::Key> keys,
                                       std::chrono::milliseconds pause) {
  script_.push_back(Arrival{std::move(keys), pause, false});
  return *this;
}

ScriptedDevice& ScriptedDevice::typeEach(std::string_view text) {
  for (const char c : text) {
    // The cast keeps a byte above 0x7F from turning into a negative code.
    arrive({console::characterKey(static_cast<unsigned char>(c))});
  }
  return *this;
}

ScriptedDevice& ScriptedDevice::typeAhead(std::vector<console::Key> keys) {
  script_.push_back(Arrival{std::move(keys), std::chrono::milliseconds{0}, true});
  return *this;
}

void ScriptedDevice::present(const console::Screen& screen, console::Cursor cursor) {
  presented_ = screen;
  cursorShown_ = cursor == console::Cursor::kShown;
  if (keepFrames_) {
    frames_.push_back(Frame{screen, cursor});
  }
}

void ScriptedDevice::ringBell() {
  ++bellCount_;
  // Each bell is counted, but a screen is kept only for the early ones, and only once a frame has
  // been presented.
  if (bells_.size() < kKeptBellScreens && presented_) {
    bells_.push_back(*presented_);
  }
}

void ScriptedDevice::takeArrivedKeys(std::deque<console::Key>& keys) {
  // Far more polls than any screen of the program makes between two waits.
  constexpr long kSpinLimit = 100'000;
  if (++pollsSinceWait_ > kSpinLimit) {
    throw SpinningWithoutInput{};
  }
  // Stops at the first ordinary arrival, so keys typed ahead behind it stay queued until a wait
  // has taken it.
  while (!script_.empty() && script_.front().ahead) {
    keys.insert(keys.end(), script_.front().keys.begin(), script_.front().keys.end());
    script_.pop_front();
  }
}

void ScriptedDevice::waitForKeys(std::deque<console::Key>& keys,
                                 std::optional<console::Clock::time_point> deadline) {
  ++waits_;
  pollsSinceWait_ = 0;
  if (script_.empty()) {
    throw ScriptEnded{};
  }
  Arrival& next = script_.front();
  // With a 500 ms pause and a deadline 200 ms away, the clock moves 200 ms, 300 ms of pause remain
  // and no key arrives. A pause ending exactly at the deadline delivers its keys.
  if (deadline && now_ + next.pause > *deadline) {
    // The operator is still pausing when the deadline comes.
    if (*deadline > now_) {
      // Rounding up cannot make the pause negative, as it is whole milliseconds and longer than
      // the time left.
      next.pause -= std::chrono::ceil<std::chrono::milliseconds>(*deadline - now_);
      now_ = *deadline;
    }
    return;
  }
  now_ += next.pause;
  keys.insert(keys.end(), next.keys.begin(), next.keys.end());
  script_.pop_front();
}

}  // namespace testing_support
