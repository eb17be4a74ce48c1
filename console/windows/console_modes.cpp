#include "console/windows/console_modes.h"

namespace console::windows {

namespace {

using namespace input_mode;

// What a program takes from the mode it found: the rest is its own.
constexpr std::uint32_t kKeptFromFound = kInsertMode;

}  // namespace

std::uint32_t runningInputMode(std::uint32_t found) {
  return keyWaitInputMode(found) | kWindowInput;
}

std::uint32_t runningMouseInputMode(std::uint32_t found) {
  return runningInputMode(found) | kMouseInput;
}

// ENABLE_EXTENDED_FLAGS is what makes the console take QuickEdit's bit as given.
std::uint32_t keyWaitInputMode(std::uint32_t found) {
  return (found & kKeptFromFound) | kExtendedFlags;
}

std::uint32_t quickEditOffInputMode(std::uint32_t found) {
  return (found | kExtendedFlags) & ~kQuickEditMode;
}

std::uint32_t restoredInputMode(std::uint32_t found) {
  return found | kExtendedFlags;
}

HeldInputMode::HeldInputMode(ConsoleModeCalls& calls, Choice choice)
    : calls_(calls), found_(calls.mode()) {
  if (found_) {
    calls_.setMode(choice(*found_));
  }
}

void HeldInputMode::choose(Choice choice) {
  if (found_) {
    calls_.setMode(choice(*found_));
  }
}

HeldInputMode::~HeldInputMode() {
  if (found_) {
    calls_.setMode(restoredInputMode(*found_));
  }
}

}  // namespace console::windows
