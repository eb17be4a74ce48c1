/*
 * Tries for the lock on credit.cnf without waiting and turns the result into one of three courses:
 * go on with whatever lock the attempt gave, go on without one, or end the run by throwing
 * ProgramExit. The notice and the holder's details are worded once, for both the screen and the
 * error line.
 */
#include "editor/another_editor.h"

#include <optional>
#include <string>
#include <string_view>

#include "console/base/exit_status.h"
#include "console/base/program_exit.h"
#include "console/screen/line_input.h"
#include "editor/command_line_options.h"
#include "editor/config_record.h"

namespace editor {

namespace {

using console::LineEnd;

constexpr std::string_view kHeld = "credit.cnf is being changed by another paysetup";

std::string holderText(const std::optional<console::LockHolder>& holder) {
  return holder ? "(process " + std::to_string(holder->process) + ", since " + holder->since + ")"
                : std::string{};
}

// Only "Y" or "y" goes on; an empty answer or anything else counts as No.
bool operatorGoesOn(console::Console& console, const std::optional<console::LockHolder>& holder) {
  console.clearScreen();
  console.printText(kHeld, LineEnd::kYes);
  if (holder) {
    console.printText(holderText(holder), LineEnd::kYes);
  }
  console.printText("Whichever of you saves last replaces what the other saved", LineEnd::kYes);
  console.printText("", LineEnd::kYes);
  const std::string answer = console::lineInput(console, "Go on anyway (y/N)? ");
  return answer == "Y" || answer == "y";
}

}  // namespace

std::unique_ptr<console::FileLock> lockForThisRun(console::Console& console,
                                                  const std::filesystem::path& directory) {
  console::LockAttempt attempt =
      console::lockForChanging(directory / kConfigFileName, console::LockWait::kNo);
  // Only a lock held by another run leads to the question. Any other outcome hands back
  // attempt.lock as it is, which may be null.
  if (attempt.outcome != console::LockAttempt::Outcome::kHeldByAnother) {
    return std::move(attempt.lock);
  }
  if (!console.interactive()) {
    throw console::ProgramExit{console::kFailureExitStatus,
                               std::string(kProgramName) + ": " + std::string(kHeld) +
                                   (attempt.holder ? " " + holderText(attempt.holder) : "") +
                                   "; nothing was saved"};
  }
  if (!operatorGoesOn(console, attempt.holder)) {
    throw console::ProgramExit{console::kSuccessStatus, {}};
  }
  // The operator chose to go on, so this run has no lock and the caller must accept a null
  // pointer.
  return nullptr;
}

}  // namespace editor
