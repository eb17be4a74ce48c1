#include "editor/save_config.h"

namespace editor {

namespace {

constexpr int kChannel = 1;

}  // namespace

void saveConfig(const ConfigRecord& record, console::LineFiles& files) {
  files.openForOutput("credit.cnf", kChannel);
  for (const std::string* setting : settingsInFileOrder(record)) {
    files.writeLine(kChannel, *setting);
  }
  for (int slot = 1; slot <= optionsTaken(record); ++slot) {
    for (const std::string* answer :
         answersInFileOrder(record.menuOptions[static_cast<std::size_t>(slot)])) {
      files.writeLine(kChannel, *answer);
    }
  }
  files.writeLine(kChannel, kEndOfRecords);
  files.closeFile(kChannel);
}

}  // namespace editor
