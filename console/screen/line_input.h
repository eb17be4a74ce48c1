// The console's line editor: reads one echoed line after a prompt.
#pragma once

#include <string>
#include <string_view>

#include "console/screen/console.h"

namespace console {

inline constexpr std::size_t kLineInputLimit = 255;

// Prints the prompt and reads a line until Enter: overwrite mode (Ins toggles insert),
// Left, Right, Home and End move, Backspace and Del delete, Esc erases the line; a
// character beyond 255 beeps. Returns the line and writes a line end after it.
// Ctrl+C writes "*Break*" after the typed characters and ends the program (status 0).
// The characters 0 and 26 beep: a DOS reader takes 26 as the end of a file. An offered
// text stands after the prompt as if typed, the cursor after it.
std::string lineInput(Console& console, std::string_view prompt, std::string_view offered = {});

}  // namespace console
