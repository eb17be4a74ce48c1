// The save rule for endings a program hears of on a thread of its own (the Windows
// console's handler), which keeps the status the ending asks for: one that has come
// before the file takes its new text cancels the save (ProgramExit with that status;
// LineFiles then leaves the old file and its .bak as they were); one that comes later
// lets the save finish, and the save's own ending stands.
#pragma once

#include <functional>
#include <utility>

#include "console/files/replace_hooks.h"

namespace console {

class SaveEnding final : public ReplaceHooks {
 public:
  // endingStatus: the status of an ending that has come, 0 while none has.
  explicit SaveEnding(std::function<int()> endingStatus) : endingStatus_(std::move(endingStatus)) {}

  void beforeFileReplaced() override;

 private:
  std::function<int()> endingStatus_;
};

}  // namespace console
