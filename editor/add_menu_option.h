// Item 15 of a brand-new run: the dialogue that takes in one menu option on its own
// screen, and the pieces of it that changing a loaded option uses again.
#pragma once

#include "console/screen/console.h"
#include "editor/config_record.h"

namespace editor {

// Takes in the next menu option on the backdrop, asks for confirmation, and returns
// to a freshly painted main screen; from the eleventh entry on it only beeps.
// "N" at the confirmation asks the same option again.
void addMenuOption(console::Console& console, ConfigRecord& record, Opening opening);

// Asks the five questions of option `number` on a painted backdrop, each offering the
// answer the option held when this began, until they are confirmed; "N" discards
// what was typed and asks again.
void askOption(console::Console& console, int number, MenuOption& option);

// 1 on 0, a cleared screen and the backdrop, on which the dialogue prints in 14 on 1.
void paintDialogueBackdrop(console::Console& console);

// The main screen painted afresh in 7 on 0, with the count line of the record.
void returnToMainScreen(console::Console& console, const ConfigRecord& record, Opening opening);

}  // namespace editor
