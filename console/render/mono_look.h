// How a terminal without colours shows what the screen's colours tell: the highlight
// (yellow on light grey) and the other light backgrounds (the title bar's cyan) in
// reverse video, text on blue (the item labels, the field being typed) underlined, and
// bright foregrounds bold. Blanks and the box, shade and block glyphs are never
// underlined, so the box stays a box.
#pragma once

#include <string>

#include "console/screen/screen.h"

namespace console {

struct MonoLook {
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  friend bool operator==(const MonoLook&, const MonoLook&) = default;
};

// inverted: the glyph is itself shown as a reversed space (an ASCII terminal's full
// block), which turns the reverse video of its background over.
enum class GlyphInversion { kNone, kInverted };

[[nodiscard]] MonoLook monoLookOf(const Cell& cell, GlyphInversion inversion);

// The SGR parameters that change the terminal from one look to another.
[[nodiscard]] std::string monoParameters(MonoLook from, MonoLook to);

}  // namespace console
