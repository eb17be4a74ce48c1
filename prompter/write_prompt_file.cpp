#include "prompter/write_prompt_file.h"

#include <filesystem>

#include "console/files/file_lock.h"
#include "prompter/prompt_lines.h"

namespace prompter {

void writePromptFile(console::LineFiles& files) {
  // Held until the file is saved; another prompter's save is waited for.
  const console::LockAttempt lock = console::lockForChanging(std::filesystem::path{kPromptFileName},
                                                             console::LockWait::kUntilFree);
  files.openForOutput(kPromptFileName, kPromptChannel);
  for (const std::string_view line : kPromptLines) {
    files.writeLine(kPromptChannel, line);
  }
  files.closeFile(kPromptChannel);
}

}  // namespace prompter
