// What of the entry's keypad switches the terminal gets: the cursor keys' mode alone.
#include "console/terminal/terminal_modes.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace {

// Feeds pairs of smkx and rmkx strings to cursorKeyMode and compares both halves of the switch it
// returns. Turning on keeps just the ESC [ ? 1 h part, while turning off sends rmkx whole and in
// its own order. Both halves are empty when smkx lacks that part or no rmkx could undo it.
struct CursorKeyCase {
  const char* name;
  std::string_view smkx;
  std::string_view rmkx;
  std::string_view on;
  std::string_view off;
};

TEST(CursorKeyMode, OnlyTheCursorKeysPartOfSmkxAndRmkxWhole) {
  const std::array<CursorKeyCase, 5> cases = {{
      {"xterm, st, PuTTY, screen: ESC = left out", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", "\x1b[?1h",
       "\x1b[?1l\x1b>"},
      {"in either order", "\x1b=\x1b[?1h", "\x1b>\x1b[?1l", "\x1b[?1h", "\x1b>\x1b[?1l"},
      {"rxvt-unicode: only ESC =, so nothing", "\x1b=", "\x1b>", "", ""},
      {"no rmkx to leave it", "\x1b[?1h\x1b=", "", "", ""},
      {"no smkx (the Linux console)", "", "", "", ""},
  }};
  for (const CursorKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const console::ModeSwitch mode = console::cursorKeyMode(c.smkx, c.rmkx);
    EXPECT_EQ(mode.on, c.on);
    EXPECT_EQ(mode.off, c.off);
  }
}

}  // namespace
