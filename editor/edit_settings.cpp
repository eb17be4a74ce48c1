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

void paintClock(console::Console& console) {
  console.setColor(console::kYellow, console::kCyan);
  console.locate(1, 72);
  console.printText(console.clockText(), LineEnd::kYes);
}

// Polls the keyboard, repainting the clock after every poll. Between polls it sleeps
// until a key comes or the clock's text would change, so a waiting menu costs nothing.
Key waitForKey(console::Console& console) {
  for (;;) {
    const std::optional<Key> key = console.readKeyNow();
    paintClock(console);
    if (key) {
      return *key;
    }
    console.waitForKeyOrClockChange();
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

void workOnOptions(console::Console& console, ConfigRecord& record, Opening opening) {
  if (opening == Opening::kExistingFile) {
    workOnMenuOptions(console, record);
  } else {
    addMenuOption(console, record, opening);
  }
}

}  // namespace

MenuExit editSettings(console::Console& console, ConfigRecord& record, console::LineFiles& files,
                      Opening opening) {
  int selection = 0;
  for (;;) {
    paintLabel(console, selection, console::kLightGrey);
    const Key key = upperCase(waitForKey(console));
    paintLabel(console, selection, console::kBlue);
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
      } else if (selection == kSaveItem) {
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
