// Item 15 of a run on the existing credit.cnf: change, remove or add a menu option.
#pragma once

#include "console/screen/console.h"
#include "editor/config_record.h"

namespace editor {

// Item 15 for a record read from the file: lists the options on the backdrop and asks
// which one to work on. Enter alone adds one as a brand-new run does; an option's
// number then "C" (or anything but "R") changes it, "R" or "r" removes it; any other
// answer beeps. Returns to a freshly painted main screen.
void workOnMenuOptions(console::Console& console, ConfigRecord& record);

}  // namespace editor
