// The main screen of paysetup: title bar, backdrop, the box of item labels, the help
// box and the count of menu options.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "console/screen/console.h"
#include "editor/setting_table.h"

namespace editor {

// The setting items come first, then these two.
inline constexpr int kAddMenuOptionsItem = kLastSettingItem + 1;
inline constexpr int kSaveItem = kLastSettingItem + 2;
inline constexpr int kItemCount = kSaveItem;
inline constexpr int kLabelColumn = 4;
// The key hint's and the clock's first columns in the title bar.
inline constexpr int kKeyHintColumn = 2;
inline constexpr int kClockColumn = 72;

// The help box, magenta below the fields: rows kHelpBoxTop to kHelpBoxBottom,
// kHelpBoxWidth columns from kHelpBoxColumn.
inline constexpr int kHelpBoxColumn = 38;
inline constexpr int kHelpBoxTop = 18;
inline constexpr int kHelpBoxBottom = 22;
inline constexpr int kHelpBoxWidth = 40;

// The backdrop's glyph, which an emptied field cell shows again.
inline constexpr char kLightShade = '\xB0';

// Below the label box, and above the list of options in the option dialogue.
inline constexpr std::string_view kOptionCountLabel = "Menu Options Added So Far : ";

// Entries 1-16 are the item labels, each 31 characters; entry 0 stays empty.
extern const std::array<std::string, kItemCount + 1> kMenuLabels;

// The screen row of an item's label; a row is left free below the setting items.
constexpr int itemRow(int item) {
  return item <= kLastSettingItem ? item + 3 : item + 4;
}

// Paints the whole main screen on a just-cleared screen in 7 on 0; leaves 7 on 0
// and the cursor at row 23, column 1.
void drawMainScreen(console::Console& console, std::string_view menuCountText);
// Writes the lines into the help box in the colour in force, every row of it: the rows
// below the text with spaces.
void showHelp(console::Console& console, std::span<const std::string_view> lines);
// Clears the screen and paints the title bar and backdrop only; leaves 14 on 1 and
// the cursor at row 24, column 1.
void drawBackdrop(console::Console& console);
// The time in the title bar, ending with a line end: the cursor at row 2, column 1. A
// clock that does not tick (Console::clockTicks) is painted with the main screen.
void paintClock(console::Console& console);

}  // namespace editor
