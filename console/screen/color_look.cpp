/*
 * Replaces a pair of colours, in the high-contrast look, by one that stays readable. shownColors
 * settles the background first, then picks a foreground against it, both judged by contrastRatio
 * and the limit from requiredContrast. The order matters: readableForeground can fall back on
 * black or white because one of them is known to read on the background chosen.
 */
#include "console/screen/color_look.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "console/base/vga_palette.h"
#include "console/screen/screen.h"

namespace console {

namespace {

constexpr double kTextContrast = 4.5;
constexpr double kHighlightContrast = 7.0;
constexpr int kBaseColors = 8;

double linear(int channel) {
  const double value = channel / 255.0;
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(int color) {
  const Rgb& rgb = kVgaPalette[static_cast<std::size_t>(color)];
  return 0.2126 * linear(rgb.red) + 0.7152 * linear(rgb.green) + 0.0722 * linear(rgb.blue);
}

// In sixteen colours, and in eight, where a bright foreground shows in its base colour.
bool reads(int foreground, int background) {
  const double needed = requiredContrast(background);
  return contrastRatio(foreground, background) >= needed &&
         contrastRatio(foreground % kBaseColors, background) >= needed;
}

// The worse of the ratios the colour shows in, sixteen colours or eight.
double worstContrast(int foreground, int background) {
  return std::min(contrastRatio(foreground, background),
                  contrastRatio(foreground % kBaseColors, background));
}

int readableForeground(int asked, int background) {
  if (reads(asked, background)) {
    return asked;
  }
  return worstContrast(kBlack, background) >= worstContrast(kBrightWhite, background)
             ? kBlack
             : kBrightWhite;
}

int readableBackground(int asked) {
  // Brown fails, for instance: black on it reaches about 4.0, bright white 5.2 but only 2.3 as
  // light grey in eight colours, and 4.5 is needed.
  return reads(kBlack, asked) || reads(kBrightWhite, asked) ? asked : kBlack;
}

}  // namespace

double contrastRatio(int foreground, int background) {
  const double a = luminance(foreground);
  const double b = luminance(background);
  // Adding 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
  // Larger over smaller makes the order of the two colours irrelevant.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double requiredContrast(int background) {
  return background == kLightGrey ? kHighlightContrast : kTextContrast;
}

ColorPair shownColors(ColorLook look, ColorPair asked) {
  if (look == ColorLook::kDesign) {
    return asked;
  }
  const int background = readableBackground(asked.background);
  return {readableForeground(asked.foreground, background), background};
}

}  // namespace console
