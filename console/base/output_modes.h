// How the console's screen reaches a terminal: the bytes that stand for its glyphs and
// the colours the terminal can take.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "console/base/joined_names.h"

namespace console {

// The character set both directions use: UTF-8, raw code page 437 bytes, Latin-1, or
// 7-bit ASCII with stand-ins for everything beyond it. What each one means, and its
// name, is its row in console/base/charset.h.
enum class Charset { kUtf8, kCp437, kLatin1, kAscii };

// 8: the eight ANSI colours, brighter ones as bold; 16: the sixteen ANSI colours;
// 256: the palette's cube and grey indices nearest the VGA colours; 24-bit: the VGA
// palette exactly; mono: no colour at all, what colour tells shown as reverse video,
// underline and bold (console/render/mono_look.h).
enum class ColorMode { kMono, k8, k16, k256, k24Bit };

// Each colour mode's name on the command line, in the order the option lists them.
struct ColorModeRow {
  ColorMode mode;
  std::string_view name;
};
inline constexpr std::array kColorModeRows = {
    ColorModeRow{ColorMode::kMono, "mono"},   ColorModeRow{ColorMode::k8, "8"},
    ColorModeRow{ColorMode::k16, "16"},       ColorModeRow{ColorMode::k256, "256"},
    ColorModeRow{ColorMode::k24Bit, "24bit"},
};
inline constexpr std::string_view kColorModeChoices = kJoinedNames<kColorModeRows>;

[[nodiscard]] constexpr std::string_view colorModeName(ColorMode mode) {
  for (const ColorModeRow& row : kColorModeRows) {
    if (row.mode == mode) {
      return row.name;
    }
  }
  return {};
}

// How an ASCII terminal shows box lines: through the DEC special graphics set, or as
// plain + - |.
enum class LineDrawing { kDecGraphics, kAsciiLines };

// --screen-reader: the cursor always shown, nothing sent while a key is awaited (the
// clock stands still), and nothing a reader would speak wrongly: no charset probe's
// glyph, no repeated glyphs (REP).
enum class ScreenReader { kNone, kFollowed };

// What LF does on the way to the terminal: move down one row, or (the driver's output
// processing adding a CR, as with ONLCR) start the next row.
enum class LineFeed { kMovesDown, kStartsLine };

}  // namespace console
