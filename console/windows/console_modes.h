// The console input modes the programs run with, and their saved mode put back on every
// ending. Pure: the mode bits are the values the Windows headers document (checked
// against them where those are included), and the two console calls come through an
// interface, so that it is tested on every platform.
#pragma once

#include <cstdint>
#include <optional>

namespace console::windows {

namespace input_mode {
inline constexpr std::uint32_t kProcessedInput = 0x0001;
inline constexpr std::uint32_t kLineInput = 0x0002;
inline constexpr std::uint32_t kEchoInput = 0x0004;
inline constexpr std::uint32_t kWindowInput = 0x0008;
inline constexpr std::uint32_t kMouseInput = 0x0010;
inline constexpr std::uint32_t kInsertMode = 0x0020;
inline constexpr std::uint32_t kQuickEditMode = 0x0040;
inline constexpr std::uint32_t kExtendedFlags = 0x0080;
}  // namespace input_mode

// While a program runs: key and window events only, with no line editing, echo or
// Ctrl+C processing (Ctrl+C is a key), and QuickEdit off: a stray click would start a
// selection, which holds the program's output (and its clock) until a key ends it,
// and swallows that key. Insert mode stays as it was found.
[[nodiscard]] std::uint32_t runningInputMode(std::uint32_t found);
// While the main menu takes the mouse: the same, with mouse events.
[[nodiscard]] std::uint32_t runningMouseInputMode(std::uint32_t found);
// While the failure report waits for its key: the same, without window events.
[[nodiscard]] std::uint32_t keyWaitInputMode(std::uint32_t found);
// While keys come from a file or pipe and the screen is in the console: the mode as
// found (Ctrl+C still ends the program through the console's handler), with QuickEdit
// off all the same, so that a click holds nothing.
[[nodiscard]] std::uint32_t quickEditOffInputMode(std::uint32_t found);
// The mode found, put back: with ENABLE_EXTENDED_FLAGS, without which the console
// would leave QuickEdit and insert mode as the program set them.
[[nodiscard]] std::uint32_t restoredInputMode(std::uint32_t found);

// GetConsoleMode and SetConsoleMode on one handle.
class ConsoleModeCalls {
 public:
  ConsoleModeCalls() = default;
  ConsoleModeCalls(const ConsoleModeCalls&) = delete;
  ConsoleModeCalls& operator=(const ConsoleModeCalls&) = delete;
  virtual ~ConsoleModeCalls() = default;

  // nullopt when the handle is not a console.
  [[nodiscard]] virtual std::optional<std::uint32_t> mode() const = 0;
  virtual void setMode(std::uint32_t mode) = 0;
};

// Sets the mode a program runs with for as long as it lives, and puts back the mode
// it found when it goes, however the program ends.
class HeldInputMode {
 public:
  using Choice = std::uint32_t (*)(std::uint32_t found);

  HeldInputMode(ConsoleModeCalls& calls, Choice choice);
  HeldInputMode(const HeldInputMode&) = delete;
  HeldInputMode& operator=(const HeldInputMode&) = delete;
  ~HeldInputMode();

  // Another mode for the rest of the run, from the same found mode.
  void choose(Choice choice);

 private:
  ConsoleModeCalls& calls_;
  std::optional<std::uint32_t> found_;
};

}  // namespace console::windows
