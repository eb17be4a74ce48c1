// A console device for in-process tests: keys come from a script, time from a fake
// clock that moves only when the script says the operator pauses, and every frame
// and bell is recorded instead of sent to a terminal.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "console/screen/console_device.h"

namespace testing_support {

// The keys as the console reports them, for scripts.
inline const console::Key kUp = console::extendedKey(console::scan::kUp);
inline const console::Key kDown = console::extendedKey(console::scan::kDown);
inline const console::Key kLeft = console::extendedKey(console::scan::kLeft);
inline const console::Key kRight = console::extendedKey(console::scan::kRight);
inline const console::Key kHome = console::extendedKey(console::scan::kHome);
inline const console::Key kEnd = console::extendedKey(console::scan::kEnd);
inline const console::Key kInsert = console::extendedKey(console::scan::kInsert);
inline const console::Key kDelete = console::extendedKey(console::scan::kDelete);
inline const console::Key kAltF1 = console::extendedKey(console::scan::kAltF1);
inline const console::Key kAltF9 = console::extendedKey(console::scan::kAltF1 + 8);
inline const console::Key kEnter = console::characterKey(console::code::kEnter);
inline const console::Key kEsc = console::characterKey(console::code::kEsc);
inline const console::Key kBackspace = console::characterKey(console::code::kBackspace);
inline const console::Key kCtrlC = console::characterKey(console::code::kCtrlC);

// The key that types character c.
constexpr console::Key keyOf(char c) {
  return console::characterKey(static_cast<unsigned char>(c));
}

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnded {};
// Thrown when the program keeps polling for keys without ever waiting.
struct SpinningWithoutInput {};

class ScriptedDevice : public console::ConsoleDevice {
 public:
  // A frame as the program presented it.
  struct Frame {
    console::Screen screen;
    console::Cursor cursor;
  };

  // 2026-12-20 12:00:00 UTC.
  static constexpr std::chrono::seconds kStartTime{1'797'768'000};

  ScriptedDevice() = default;

  // Keys that arrive together when the program next waits, after `pause`.
  ScriptedDevice& arrive(std::vector<console::Key> keys,
                         std::chrono::milliseconds pause = std::chrono::milliseconds{0});
  // Every character of text as a key of its own, each arriving at its own wait.
  ScriptedDevice& typeEach(std::string_view text);
  // Keys already waiting the next time the program looks, without waiting for them.
  ScriptedDevice& typeAhead(std::vector<console::Key> keys);
  void setInteractive(bool interactive) { interactive_ = interactive; }
  // From now on every frame presented is kept, for frames().
  void keepFrames() { keepFrames_ = true; }

  void present(const console::Screen& screen, console::Cursor cursor) override;
  void ringBell() override;
  void takeArrivedKeys(std::deque<console::Key>& keys) override;
  void waitForKeys(std::deque<console::Key>& keys,
                   std::optional<console::Clock::time_point> deadline) override;
  [[nodiscard]] console::Clock::time_point now() const override { return now_; }
  // The scripted clock's local time is UTC.
  [[nodiscard]] std::chrono::seconds localTimeOfDay(console::Clock::time_point t) const override {
    const auto sinceEpoch = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch());
    return sinceEpoch - std::chrono::floor<std::chrono::days>(sinceEpoch);
  }
  [[nodiscard]] bool interactive() const override { return interactive_; }

  // The screen as last presented: what the operator sees while the program waits.
  [[nodiscard]] const console::Screen& lastFrame() const { return presented_.value(); }
  // What the screen showed at each of the first kKeptBellScreens bells.
  [[nodiscard]] const std::vector<console::Screen>& screensAtBells() const { return bells_; }
  [[nodiscard]] int bellCount() const { return bellCount_; }
  [[nodiscard]] const std::vector<Frame>& frames() const { return frames_; }
  void setMouseReporting(console::MouseReporting reporting) override { mouse_ = reporting; }
  // As the program last asked for it.
  [[nodiscard]] console::MouseReporting mouseReporting() const { return mouse_; }
  [[nodiscard]] int waitCount() const { return waits_; }
  [[nodiscard]] bool cursorShown() const { return cursorShown_; }
  [[nodiscard]] bool scriptDone() const { return script_.empty(); }
  void advanceClock(std::chrono::milliseconds by) { now_ += by; }

 private:
  struct Arrival {
    std::vector<console::Key> keys;
    std::chrono::milliseconds pause{0};
    bool ahead = false;
  };

  std::deque<Arrival> script_;
  console::Clock::time_point now_{kStartTime};
  static constexpr std::size_t kKeptBellScreens = 16;
  std::vector<console::Screen> bells_;
  int bellCount_ = 0;
  console::MouseReporting mouse_ = console::MouseReporting::kOff;
  std::optional<console::Screen> presented_;
  bool cursorShown_ = false;
  bool interactive_ = true;
  bool keepFrames_ = false;
  std::vector<Frame> frames_;
  int waits_ = 0;
  long pollsSinceWait_ = 0;
};

}  // namespace testing_support
