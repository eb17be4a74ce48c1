#pragma once

#include "console/console.h"
#include "editor/config_record.h"

namespace editor {

// Takes in the next menu option on the backdrop, asks for confirmation, and returns
// to a freshly painted main screen; from the eleventh entry on it only beeps.
void addMenuOption(console::Console& console, ConfigRecord& record);

}  // namespace editor
