#pragma once

#include <filesystem>

#include "console/console_device.h"
#include "console/program_exit.h"

namespace editor {

// The whole run of paysetup on a device, writing credit.cnf into `directory`: the
// confirmation, the main screen and menu, and the saving. Returns how the program
// ends; every ending has shown its last screen.
console::ProgramExit startUp(console::ConsoleDevice& device,
                             const std::filesystem::path& directory);

}  // namespace editor
