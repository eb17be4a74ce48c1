// What the host tells about the operator's terminal: the locale variables with the
// codeset the C library finds for them, and TERM, COLORTERM, TMUX with the answers of
// the terminfo entry TERM names. Read once at start; the decisions are the terminal
// profile's.
#pragma once

#include "console/terminal/terminal_profile.h"

namespace console {

[[nodiscard]] LocaleSettings readLocaleSettings();
[[nodiscard]] TerminalSettings readTerminalSettings();

}  // namespace console
