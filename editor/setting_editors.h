#pragma once

#include "console/console.h"
#include "editor/config_record.h"

namespace editor {

inline constexpr int kFirstSettingItem = 1;
inline constexpr int kLastSettingItem = 14;

// Runs the editor of main-menu item 1-14: help text, field, required answer, ending.
void editSetting(int item, console::Console& console, ConfigRecord& record);

}  // namespace editor
