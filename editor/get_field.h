// The field in which each setting is typed.
#pragma once

#include <string>
#include <string_view>

#include "console/screen/console.h"

namespace editor {

// The one-line field editor of the setting editors: reads up to maximumLength
// characters at (row, column) after a ">" marker, with Backspace; returns on Enter.
// The characters 0 and 26 beep, as a full field does: a DOS reader takes 26 as the
// end of the file. A current value, cut to the field, stands in the field as typed,
// so that Backspace removes from its end and Enter keeps it.
std::string getField(console::Console& console, int row, int column, int maximumLength,
                     std::string_view current = {});

}  // namespace editor
