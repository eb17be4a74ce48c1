// The console input modes of the Windows host: what it runs with (QuickEdit off), and
// the mode it found put back however it ends, through a fake of the two console calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "console/windows/console_modes.h"

namespace {

using console::windows::ConsoleModeCalls;
using console::windows::HeldInputMode;
using console::windows::keyWaitInputMode;
using console::windows::runningInputMode;
namespace mode = console::windows::input_mode;

// cmd.exe's usual input mode: processed, line and echo input, insert mode, QuickEdit,
// extended flags, mouse and window input.
constexpr std::uint32_t kCommandPrompt = 0x01F7;

class FakeModeCalls final : public ConsoleModeCalls {
 public:
  explicit FakeModeCalls(std::optional<std::uint32_t> mode) : mode_(mode) {}

  [[nodiscard]] std::optional<std::uint32_t> mode() const override { return mode_; }
  void setMode(std::uint32_t mode) override {
    mode_ = mode;
    set_.push_back(mode);
  }
  [[nodiscard]] const std::vector<std::uint32_t>& modesSet() const { return set_; }

 private:
  std::optional<std::uint32_t> mode_;
  std::vector<std::uint32_t> set_;
};

TEST(ConsoleModes, RunningTakesKeyAndWindowEventsWithQuickEditOff) {
  const std::uint32_t running = runningInputMode(kCommandPrompt);
  EXPECT_EQ(running & mode::kQuickEditMode, 0U) << "a click must not hold the output";
  EXPECT_NE(running & mode::kExtendedFlags, 0U) << "without it QuickEdit's bit is ignored";
  EXPECT_NE(running & mode::kWindowInput, 0U);
  EXPECT_EQ(running & (mode::kProcessedInput | mode::kLineInput | mode::kEchoInput), 0U)
      << "Ctrl+C is a key; no line editing or echo";
  EXPECT_EQ(running & mode::kInsertMode, mode::kInsertMode) << "insert mode as found";
  EXPECT_EQ(runningInputMode(0) & mode::kInsertMode, 0U);

  const std::uint32_t keyWait = keyWaitInputMode(kCommandPrompt);
  EXPECT_EQ(keyWait & (mode::kQuickEditMode | mode::kProcessedInput | mode::kWindowInput), 0U)
      << "the failure report's key wait takes Ctrl+C as its key";
}

TEST(ConsoleModes, TheFoundModeComesBackOnEveryEnding) {
  FakeModeCalls calls{kCommandPrompt};
  try {
    const HeldInputMode held{calls, runningInputMode};
    EXPECT_EQ(calls.mode(), runningInputMode(kCommandPrompt));
    throw std::runtime_error("an ending");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(calls.mode(), kCommandPrompt | mode::kExtendedFlags);
  EXPECT_EQ(calls.modesSet().size(), 2U);

  FakeModeCalls noExtendedFlags{mode::kQuickEditMode | mode::kProcessedInput};
  { const HeldInputMode held{noExtendedFlags, runningInputMode}; }
  EXPECT_EQ(noExtendedFlags.mode(),
            mode::kQuickEditMode | mode::kProcessedInput | mode::kExtendedFlags)
      << "QuickEdit back on as found, which takes the extended flags";
}

TEST(ConsoleModes, InputThatIsNoConsoleIsLeftAlone) {
  FakeModeCalls calls{std::nullopt};
  { const HeldInputMode held{calls, runningInputMode}; }
  EXPECT_TRUE(calls.modesSet().empty());
}

TEST(ConsoleModes, TheMouseComesOnAndGoesOffWithTheMainMenuAndTheFoundModeStillReturns) {
  FakeModeCalls calls{kCommandPrompt};
  {
    HeldInputMode held{calls, runningInputMode};
    EXPECT_EQ(calls.mode().value_or(0) & mode::kMouseInput, 0U) << "not before it is asked for";
    held.choose(console::windows::runningMouseInputMode);
    EXPECT_EQ(calls.mode(), runningInputMode(kCommandPrompt) | mode::kMouseInput);
    EXPECT_EQ(calls.mode().value_or(0) & mode::kQuickEditMode, 0U);
    held.choose(runningInputMode);
    EXPECT_EQ(calls.mode(), runningInputMode(kCommandPrompt));
    held.choose(console::windows::runningMouseInputMode);
  }
  EXPECT_EQ(calls.mode(), kCommandPrompt | mode::kExtendedFlags) << "the found mode at the end";
}

// Keys from a pipe while the screen is in the console: the console's input is still
// there for a click, so QuickEdit goes off and comes back as found; Ctrl+C stays the
// console's, which ends the program.
TEST(ConsoleModes, KeysFromAPipeTurnOnlyQuickEditOffInTheConsolesInput) {
  FakeModeCalls calls{kCommandPrompt};
  {
    const HeldInputMode held{calls, console::windows::quickEditOffInputMode};
    EXPECT_EQ(calls.mode(), (kCommandPrompt | mode::kExtendedFlags) & ~mode::kQuickEditMode);
    EXPECT_NE(calls.mode().value_or(0) & mode::kProcessedInput, 0U);
  }
  EXPECT_EQ(calls.mode(), kCommandPrompt | mode::kExtendedFlags) << "QuickEdit on again";
}

}  // namespace
