// A whole run of paysetup on a device, from the first screen to how the program ends.
#pragma once

#include <filesystem>

#include "console/base/program_exit.h"
#include "console/screen/console.h"
#include "console/screen/console_device.h"
#include "editor/config_record.h"

namespace editor {

struct RunEnd {
  console::ProgramExit exit;
  // Only the ending through "Exit (Quit and Save)" has written credit.cnf.
  bool saved = false;
  // The record as the run left it.
  ConfigRecord record;
};

// The whole run of paysetup on a device, writing credit.cnf into `directory`: the
// confirmation, the main screen and menu, and the saving. Returns how the program
// ends; every ending has shown its last screen.
RunEnd startUp(console::ConsoleDevice& device, const std::filesystem::path& directory,
               console::ScreenAccess access = {});

// The run of paysetup --edit on a record read from the existing credit.cnf: no
// confirmation, the main screen with the current values, the menu and the saving.
RunEnd startEditing(console::ConsoleDevice& device, const std::filesystem::path& directory,
                    const ConfigRecord& loaded, console::ScreenAccess access = {});

}  // namespace editor
