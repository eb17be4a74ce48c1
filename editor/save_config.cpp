/*
 * Writes the record one value to a line, in the order of the setting table and then of the option
 * slots, closing with the end mark.
 */
#include "editor/save_config.h"

#include "editor/setting_table.h"

namespace editor {

namespace {

constexpr int kChannel = 1;

}  // namespace

void saveConfig(const ConfigRecord& record, console::LineFiles& files) {
  files.openForOutput(kConfigFileName, kChannel);
  for (const SettingRow& setting : kSettingTable) {
    files.writeLine(kChannel, record.*setting.value);
  }
  // Slots count from 1, so entry 0 is never written.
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
