#include "console/render/mono_look.h"

#include <array>
#include <cstddef>

namespace console {

namespace {

// The backgrounds a monochrome terminal shows in reverse video: those lighter than the
// text usually put on them.
constexpr std::array<bool, 8> kLightBackgrounds = {false, false, true,  true,
                                                   false, false, false, true};
constexpr int kFirstBrightColor = 8;
// The shades, box lines and blocks of code page 437.
constexpr unsigned char kFirstBoxGlyph = 0xB0;
constexpr unsigned char kLastBoxGlyph = 0xDF;

bool isText(unsigned char glyph) {
  return glyph != ' ' && glyph != 0 && (glyph < kFirstBoxGlyph || glyph > kLastBoxGlyph);
}

void add(std::string& out, std::string_view parameter) {
  out += out.empty() ? "" : ";";
  out += parameter;
}

}  // namespace

MonoLook monoLookOf(const Cell& cell, GlyphInversion inversion) {
  const bool light = kLightBackgrounds[static_cast<std::size_t>(cell.background % 8)];
  return MonoLook{
      .bold = isText(cell.glyph) && cell.foreground >= kFirstBrightColor,
      .underline = isText(cell.glyph) && cell.background == kBlue,
      .reverse = light != (inversion == GlyphInversion::kInverted),
  };
}

std::string monoParameters(MonoLook from, MonoLook to) {
  std::string out;
  const MonoLook& was = from;
  if (to.bold != was.bold) {
    add(out, to.bold ? "1" : "22");
  }
  if (to.underline != was.underline) {
    add(out, to.underline ? "4" : "24");
  }
  if (to.reverse != was.reverse) {
    add(out, to.reverse ? "7" : "27");
  }
  return out;
}

}  // namespace console
