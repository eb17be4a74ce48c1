// The save rule, written once for every program and host: an ending that has come
// before the file takes its new text cancels the save (ProgramExit with the ending's
// status; LineFiles then leaves the old file and its .bak as they were); from the
// replace on, whatever ends the program ends it as the finished save does, with
// status 0.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "console/base/program_exit.h"
#include "console/files/replace_hooks.h"

namespace console {

class SaveRule {
 public:
  void fileReplaced() noexcept { replaced_ = true; }
  // How an ending that comes now ends the program.
  [[nodiscard]] ProgramExit endingFor(ProgramExit ending) const;

 private:
  bool replaced_ = false;
};

// The rule for a program that saves without a console device (prompter), which hears
// of endings only when it asks.
class SaveEnding final : public ReplaceHooks {
 public:
  // endingHeard: the ending that has come, if any.
  explicit SaveEnding(std::function<std::optional<ProgramExit>()> endingHeard)
      : endingHeard_(std::move(endingHeard)) {}

  void beforeFileReplaced() override;
  void fileReplaced() override { rule_.fileReplaced(); }

 private:
  std::function<std::optional<ProgramExit>()> endingHeard_;
  SaveRule rule_;
};

}  // namespace console
