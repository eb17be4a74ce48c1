// The main screen of paysetup: title bar, backdrop, the box of item labels, the help
// box and the count of menu options.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/console.h"

namespace editor {

inline constexpr int kItemCount = 16;
inline constexpr int kAddMenuOptionsItem = 15;
inline constexpr int kSaveItem = 16;
inline constexpr int kLabelColumn = 4;

// The help box, magenta below the fields: rows kHelpBoxTop to kHelpBoxBottom,
// kHelpBoxWidth columns from kHelpBoxColumn.
inline constexpr int kHelpBoxColumn = 38;
inline constexpr int kHelpBoxTop = 18;
inline constexpr int kHelpBoxBottom = 22;
inline constexpr int kHelpBoxWidth = 40;

// The backdrop's glyph, which an emptied field cell shows again.
inline constexpr char kLightShade = '\xB0';

// Entries 1-16 are the item labels, each 31 characters; entry 0 stays empty.
extern const std::array<std::string, kItemCount + 1> kMenuLabels;

// The screen row of an item's label.
constexpr int itemRow(int item) {
  return item <= 14 ? item + 3 : item + 4;
}

// Paints the whole main screen on a just-cleared screen in 7 on 0; leaves 7 on 0
// and the cursor at row 23, column 1.
void drawMainScreen(console::Console& console, std::string_view menuCountText);
// Clears the screen and paints the title bar and backdrop only; leaves 14 on 1 and
// the cursor at row 24, column 1.
void drawBackdrop(console::Console& console);

}  // namespace editor
