// The main loop of paysetup: the highlighted item, the clock, and the item handlers.
#pragma once

#include "console/files/line_file.h"
#include "console/screen/console.h"
#include "editor/config_on_disk.h"
#include "editor/config_record.h"

namespace editor {

enum class MenuExit { kSaved, kEscaped };

// The main menu: moves the highlight over the 16 items while the clock runs, runs
// the chosen item's handler, and returns once the record is saved or Esc has cleared
// the screen without saving. A record read from the file has its values offered by
// the fields and its options listed by item 15. A save asks first where credit.cnf no
// longer holds what it held at the start.
MenuExit editSettings(console::Console& console, ConfigRecord& record, console::LineFiles& files,
                      Opening opening, const ConfigOnDisk& config);

}  // namespace editor
