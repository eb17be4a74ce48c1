#pragma once

#include <string>

#include "console/console.h"

namespace editor {

// The one-line field editor of the setting editors: reads up to maximumLength
// characters at (row, column) after a ">" marker, with Backspace; returns on Enter.
std::string getField(console::Console& console, int row, int column, int maximumLength);

}  // namespace editor
