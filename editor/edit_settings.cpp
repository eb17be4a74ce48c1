#include "editor/edit_settings.h"

#include <optional>
#include <string>

#include "editor/add_menu_option.h"
#include "editor/main_screen.h"
#include "editor/save_config.h"
#include "editor/setting_editors.h"
#include "editor/work_on_options.h"

namespace editor {

namespace {

using console::Key;
using console::LineEnd;

const Key kKeyUp = console::extendedKey(console::scan::kUp);
const Key kKeyDown = console::extendedKey(console::scan::kDown);
const Key kKeyEnter = console::characterKey(console::code::kEnter);
const Key kKeyEsc = console::characterKey(console::code::kEsc);

// Leaves the cursor where it is when nothing is selected.
void locateItem(console::Console& console, int selection) {
  if (selection >= 1 && selection <= kItemCount) {
    console.locate(itemRow(selection), kLabelColumn);
  }
}

void paintLabel(console::Console& console, int selection, int background) {
  console.setColor(console::kYellow, background);
  locateItem(console, selection);
  console.printText(kMenuLabels[static_cast<std::size_t>(selection)], LineEnd::kYes);
}

// Where the operator's attention is: the highlighted label, or the key hint before
// anything is highlighted.
console::Position menuFocus(int selection) {
  if (selection >= 1 && selection <= kItemCount) {
    return {itemRow(selection), kLabelColumn};
  }
  return {1, kKeyHintColumn};
}

// Polls the keyboard, repainting the clock after every poll. Between polls it sleeps
// until a key comes or the clock's text would change, so a waiting menu costs nothing.
// A mouse report counts as a key here. A clock that does not tick was painted with the
// main screen.
Key waitForKey(console::Console& console, int selection) {
  for (;;) {
    const std::optional<Key> key = console.readInputNow();
    if (console.clockTicks()) {
      paintClock(console);
    }
    if (key) {
      return *key;
    }
    console.waitForKeyOrClockChange(menuFocus(selection));
  }
}

unsigned char upperCase(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// The menu upper-cases the scan code of an extended key too, so Alt+F1 (scan code
// 'h') moves up like Up ('H') and Alt+F9 ('p') down like Down ('P').
Key upperCase(Key key) {
  if (key.isExtended()) {
    return console::extendedKey(upperCase(key.scanCode()));
  }
  return console::characterKey(upperCase(key.character()));
}

// The item whose label row and columns hold the cell, or 0.
int itemAt(int row, int column) {
  for (int item = 1; item <= kItemCount; ++item) {
    const auto width = static_cast<int>(kMenuLabels[static_cast<std::size_t>(item)].size());
    if (row == itemRow(item) && column >= kLabelColumn && column < kLabelColumn + width) {
      return item;
    }
  }
  return 0;
}

// The mouse as the keys it stands for: the wheel as Up and Down, a click on the
// highlighted item as Enter. A click on another item moves the highlight there at once,
// and so does nothing else; anywhere else it does nothing.
std::optional<Key> keyOfMouse(console::MouseEvent event, int& selection) {
  switch (event.action) {
    case console::MouseAction::kWheelUp:
      return kKeyUp;
    case console::MouseAction::kWheelDown:
      return kKeyDown;
    case console::MouseAction::kLeftClick:
      break;
  }
  const int item = itemAt(event.row, event.column);
  if (item != 0 && item == selection) {
    return kKeyEnter;
  }
  if (item != 0) {
    selection = item;
  }
  return std::nullopt;
}

void workOnOptions(console::Console& console, ConfigRecord& record, Opening opening) {
  if (opening == Opening::kExistingFile) {
    workOnMenuOptions(console, record);
  } else {
    addMenuOption(console, record, opening);
  }
}

}  // namespace

MenuExit editSettings(console::Console& console, ConfigRecord& record, console::LineFiles& files,
                      Opening opening, const ConfigOnDisk& config) {
  int selection = 0;
  console.setMouseReporting(console::MouseReporting::kOn);
  for (;;) {
    paintLabel(console, selection, console::kLightGrey);
    const Key input = waitForKey(console, selection);
    paintLabel(console, selection, console::kBlue);
    const std::optional<Key> mapped = input.isMouse() ? keyOfMouse(input.mouse(), selection)
                                                      : std::optional<Key>(upperCase(input));
    if (!mapped) {
      continue;
    }
    const Key key = *mapped;
    if (key == kKeyEsc) {
      console.clearScreen();
      return MenuExit::kEscaped;
    }
    if (key == kKeyEnter) {
      console.setColor(console::kBrightWhite, console::kMagenta);
      if (selection >= kFirstSettingItem && selection <= kLastSettingItem) {
        editSetting(selection, console, record, opening);
      } else if (selection == kAddMenuOptionsItem) {
        workOnOptions(console, record, opening);
      } else if (selection == kSaveItem && mayReplace(console, config)) {
        saveConfig(record, files);
        return MenuExit::kSaved;
      }
    } else if (key == kKeyUp) {
      selection = selection - 1 < 1 ? kItemCount : selection - 1;
    } else if (key == kKeyDown) {
      selection = selection + 1 > kItemCount ? 1 : selection + 1;
    }
  }
}

}  // namespace editor
