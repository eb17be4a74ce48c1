// Items 1 to 14 of the main menu: each setting's editor, as its row in the settings
// table describes it, and the values the main screen shows beside the labels.
#pragma once

#include "console/screen/console.h"
#include "editor/config_record.h"
#include "editor/setting_table.h"

namespace editor {

// Runs the editor of a setting item (kFirstSettingItem to kLastSettingItem): help text, field,
// required answer, ending. A record read from the file offers its current value in the field.
void editSetting(int item, console::Console& console, ConfigRecord& record, Opening opening);

// Each setting's value in its item's field, 7 on 0, as a typed value stands after
// Enter; a value longer than any editor gives is shown to column 78 only.
void showSettingValues(console::Console& console, const ConfigRecord& record);

}  // namespace editor
