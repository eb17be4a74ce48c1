#pragma once

#include <filesystem>

#include "console/console_device.h"
#include "console/program_exit.h"

namespace editor {

struct RunEnd {
  console::ProgramExit exit;
  // Only the ending through "Exit (Quit and Save)" has written credit.cnf.
  bool saved = false;
};

// The whole run of paysetup on a device, writing credit.cnf into `directory`: the
// confirmation, the main screen and menu, and the saving. Returns how the program
// ends; every ending has shown its last screen.
RunEnd startUp(console::ConsoleDevice& device, const std::filesystem::path& directory);

}  // namespace editor
