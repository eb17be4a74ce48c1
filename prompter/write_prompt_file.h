// Writes credit.txt: the prompt lines, in order, on channel 1.
#pragma once

#include "console/files/line_file.h"

namespace prompter {

inline constexpr std::string_view kPromptFileName = "credit.txt";
inline constexpr int kPromptChannel = 1;

void writePromptFile(console::LineFiles& files);

}  // namespace prompter
