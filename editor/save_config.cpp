#include "editor/save_config.h"

#include <algorithm>

namespace editor {

namespace {

constexpr int kChannel = 1;

}  // namespace

void saveConfig(const ConfigRecord& record, console::LineFiles& files) {
  files.openForOutput("credit.cnf", kChannel);
  for (const std::string* setting : settingsInFileOrder(record)) {
    files.writeLine(kChannel, *setting);
  }
  const int optionsTaken = std::min<int>(record.menuOptionCount, kMaxMenuOptions);
  for (int slot = 1; slot <= optionsTaken; ++slot) {
    const MenuOption& option = record.menuOptions[static_cast<std::size_t>(slot)];
    for (const std::string* answer : {&option.key, &option.screenPath, &option.securityLevel,
                                      &option.lengthDays, &option.cost}) {
      files.writeLine(kChannel, *answer);
    }
  }
  files.writeLine(kChannel, "***");
  files.closeFile(kChannel);
}

}  // namespace editor
