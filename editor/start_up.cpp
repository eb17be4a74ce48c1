#include "editor/start_up.h"

#include <memory>
#include <string>
#include <utility>

#include "console/base/exit_status.h"
#include "console/files/line_file.h"
#include "console/program/failure_report.h"
#include "console/screen/console.h"
#include "console/screen/line_input.h"
#include "editor/another_editor.h"
#include "editor/command_line_options.h"
#include "editor/config_on_disk.h"
#include "editor/config_record.h"
#include "editor/edit_settings.h"
#include "editor/main_screen.h"
#include "editor/setting_editors.h"

namespace editor {

namespace {

using console::LineEnd;

// Every run builds a brand-new file, so the operator confirms that one is wanted.
bool operatorConfirms(console::Console& console) {
  console.clearScreen();
  console.printText("This is ONLY for createing a BRAND NEW configuration file", LineEnd::kYes);
  console.printText("Do not use this a SECOND time unless you want a NEW configuration File",
                    LineEnd::kYes);
  console.printText("", LineEnd::kYes);
  return console::lineInput(console, "Type 'OK' , in all caps, to continue ") == "OK";
}

// True when the run ended by saving.
bool runEditor(console::Console& console, console::LineFiles& files, ConfigRecord& record,
               Opening opening, const ConfigOnDisk& config) {
  if (opening == Opening::kBrandNew && !operatorConfirms(console)) {
    return false;
  }
  console.clearScreen();
  drawMainScreen(console, record.menuCountText);
  if (opening == Opening::kExistingFile) {
    showSettingValues(console, record);
  }
  return editSettings(console, record, files, opening, config) == MenuExit::kSaved;
}

// A save that took effect but could not finish everything (the folder's sync, the .bak)
// says so on standard error once the screen is left, after whatever else the ending
// has to say.
std::string withSaveWarnings(std::string message, const console::LineFiles& files) {
  for (const std::string& warning : files.warnings()) {
    message += (message.empty() ? "" : "\n") + std::string(kProgramName) + ": " + warning;
  }
  return message;
}

// True when the run ended by saving; every ending has shown its last screen.
bool runToTheLastScreen(console::Console& console, console::LineFiles& files, ConfigRecord& record,
                        Opening opening, const std::filesystem::path& directory,
                        const ConfigOnDisk& config) {
  bool saved = false;
  try {
    try {
      const std::unique_ptr<console::FileLock> lock = lockForThisRun(console, directory);
      saved = runEditor(console, files, record, opening, config);
    } catch (const console::FileFailure& failure) {
      console::reportFailure(console, failure, "PAYSETUP", "Press any key to return to system");
    }
  } catch (const console::ProgramExit&) {
    console.present();
    throw;
  }
  console.present();
  return saved;
}

// Whatever ends the run once a save is complete (an ending signal, a screen gone), the
// save's warnings are said.
RunEnd run(console::ConsoleDevice& device, const std::filesystem::path& directory,
           ConfigRecord record, Opening opening, console::ScreenAccess access) {
  console::Console console(device, access);
  console::LineFiles files(directory, device);
  // Before the lock's question, so that a save made meanwhile is seen too.
  const ConfigOnDisk config{.file = directory / kConfigFileName,
                            .atStart = diskVersionOf(directory / kConfigFileName)};
  bool saved = false;
  console::ProgramExit ending{console::kSuccessStatus, {}};
  try {
    saved = runToTheLastScreen(console, files, record, opening, directory, config);
  } catch (const console::ProgramExit& early) {
    ending = early;
  }
  ending.message = withSaveWarnings(std::move(ending.message), files);
  return RunEnd{ending, saved, record};
}

}  // namespace

RunEnd startUp(console::ConsoleDevice& device, const std::filesystem::path& directory,
               console::ScreenAccess access) {
  return run(device, directory, ConfigRecord{}, Opening::kBrandNew, access);
}

RunEnd startEditing(console::ConsoleDevice& device, const std::filesystem::path& directory,
                    const ConfigRecord& loaded, console::ScreenAccess access) {
  return run(device, directory, loaded, Opening::kExistingFile, access);
}

}  // namespace editor
