// The colours the screen is painted in: the design's, or the high-contrast look
// (--high-contrast) with the same layout. Each pair of colours the program asks for
// becomes one whose text reads at 4.5:1 or better (WCAG's contrast ratio, reckoned from
// the VGA palette), and 7:1 on light grey, the highlight's background. A pair must read
// so in sixteen colours and in eight, where a bright foreground shows in its base colour:
// it keeps its foreground where that reads, else takes black or white, whichever reads
// better; a background on which neither reads (magenta, red, brown) becomes black.
#pragma once

namespace console {

enum class ColorLook { kDesign, kHighContrast };

struct ColorPair {
  int foreground;  // 0-15
  int background;  // 0-7
  friend bool operator==(const ColorPair&, const ColorPair&) = default;
};

// WCAG 2's contrast ratio of two console colours in the VGA palette, 1 to 21.
[[nodiscard]] double contrastRatio(int foreground, int background);

// The least ratio text needs on background in the high-contrast look.
[[nodiscard]] double requiredContrast(int background);

[[nodiscard]] ColorPair shownColors(ColorLook look, ColorPair asked);

}  // namespace console
