// The ending signals of a program that saves without a console device (prompter), kept
// to the rule the editor's device keeps: an ending that comes before the file takes its
// new text cancels the save (ProgramExit, 128 + the signal, the old file and its .bak
// as they were); one that comes from then on waits until the save is complete, .bak
// and all, and the save's own ending (status 0) stands.
#pragma once

#include <memory>

#include "console/files/replace_hooks.h"

namespace console {

// Catches the ending signals for as long as it lives, through the same signal pipe as
// the console's host (on Windows: Ctrl+C, Ctrl+Break and the console's endings, through
// the same handler); pass it to LineFiles.
[[nodiscard]] std::unique_ptr<ReplaceHooks> watchEndingSignalsWhileSaving();

}  // namespace console
