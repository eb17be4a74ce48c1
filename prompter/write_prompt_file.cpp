#include "prompter/write_prompt_file.h"

#include "prompter/prompt_lines.h"

namespace prompter {

void writePromptFile(console::LineFiles& files) {
  files.openForOutput(kPromptFileName, kPromptChannel);
  for (const std::string_view line : kPromptLines) {
    files.writeLine(kPromptChannel, line);
  }
  files.closeFile(kPromptChannel);
}

}  // namespace prompter
