/*
 * Paints the main screen in layers, each overwriting cells of the one before: title bar and
 * backdrop, then the label box, then the help box. The painters share the console's cursor and
 * colours, so a caller sets its own after calling one. The clock and the help text can be
 * repainted alone while the menu runs.
 */
#include "editor/main_screen.h"

namespace editor {

namespace {

using console::LineEnd;

constexpr char kFullBlock = '\xDB';
constexpr char kTopLeft = '\xDA';
constexpr char kHorizontal = '\xC4';
constexpr char kTopRight = '\xBF';
constexpr char kVertical = '\xB3';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
// In ASCII this byte and the next are control codes; they are arrows only as code page 437 glyphs.
constexpr char kUpArrow = '\x18';
constexpr char kDownArrow = '\x19';

constexpr int kBoxInside = 31;
// The bar's line end leaves the cursor on row 3, so 22 rows reach row 24, where the last line end
// scrolls. With one row fewer the bar would stay on row 2, away from the clock on row 1.
constexpr int kBackdropRows = 22;

// Every label gets the box's full width, so repainting one in another background colours the whole
// row; resize would also cut a longer text to 31.
std::string label(std::string_view text) {
  std::string padded(text);
  padded.resize(kBoxInside, ' ');
  return padded;
}

std::string keyHint() {
  // Starting from a std::string makes each + join text; a literal plus a char would only move a
  // pointer.
  return std::string("Use ") + kUpArrow + " or " + kDownArrow + " and <" + kHorizontal +
         kBottomRight + " to Manipulate Menu";
}

// The bar is printed on row 2 and the backdrop below it; the last backdrop row's line
// end scrolls the window, which lifts the bar to row 1 and leaves row 24 empty.
void drawTitleBarAndBackdrop(console::Console& console) {
  console.setForeground(console::kCyan);
  console.locate(2, 1);
  console.printText(std::string(console::kColumns, kFullBlock), LineEnd::kYes);
  console.setColor(console::kYellow, console::kCyan);
  console.locate(2, kKeyHintColumn);
  console.printText(keyHint(), LineEnd::kYes);
  console.setColor(console::kLightGrey, console::kBlack);
  for (int row = 0; row < kBackdropRows; ++row) {
    console.printText(std::string(console::kColumns, kLightShade), LineEnd::kYes);
  }
}

// Rows 4 to 20 lie inside the frame: items 1-14 take rows 4-17, row 18 stays blank, and items 15
// and 16 take rows 19 and 20.
void drawLabelBox(console::Console& console) {
  console.setColor(console::kYellow, console::kBlue);
  console.locate(3, 3);
  console.printText(kTopLeft + std::string(kBoxInside, kHorizontal) + kTopRight, LineEnd::kYes);
  for (int row = 4; row <= 20; ++row) {
    console.locate(row, 3);
    console.printText(kVertical + std::string(kBoxInside, ' ') + kVertical, LineEnd::kYes);
  }
  console.locate(21, 3);
  console.printText(kBottomLeft + std::string(kBoxInside, kHorizontal) + kBottomRight,
                    LineEnd::kYes);
  for (int item = 1; item <= kItemCount; ++item) {
    console.locate(itemRow(item), kLabelColumn);
    console.printText(kMenuLabels[static_cast<std::size_t>(item)], LineEnd::kYes);
  }
}

void drawHelpBox(console::Console& console) {
  console.setColor(console::kBrightWhite, console::kMagenta);
  for (int row = kHelpBoxTop; row <= kHelpBoxBottom; ++row) {
    console.locate(row, kHelpBoxColumn);
    console.printText(std::string(kHelpBoxWidth, ' '), LineEnd::kYes);
  }
}

}  // namespace

// Filled during static initialisation, so the initialisers of other source files cannot rely on
// it. Table rows marked kNoItem have no menu line and are skipped.
const std::array<std::string, kItemCount + 1> kMenuLabels = [] {
  std::array<std::string, kItemCount + 1> labels;
  for (const SettingRow& setting : kSettingTable) {
    if (setting.item != kNoItem) {
      labels[static_cast<std::size_t>(setting.item)] = label(setting.label);
    }
  }
  labels[kAddMenuOptionsItem] = label("Add Menu Options");
  labels[kSaveItem] = label("Exit (Quit and Save)");
  return labels;
}();

void drawMainScreen(console::Console& console, std::string_view menuCountText) {
  // Must come first, because its scroll would lift anything already drawn by one row.
  drawTitleBarAndBackdrop(console);
  drawLabelBox(console);
  drawHelpBox(console);
  if (!console.clockTicks()) {
    paintClock(console);
  }
  console.setColor(console::kLightGrey, console::kBlack);
  console.locate(22, 3);
  console.printText(kOptionCountLabel, LineEnd::kNo);
  console.printText(menuCountText, LineEnd::kYes);
}

void paintClock(console::Console& console) {
  console.setColor(console::kYellow, console::kCyan);
  console.locate(1, kClockColumn);
  console.printText(console.clockText(), LineEnd::kYes);
}

void drawBackdrop(console::Console& console) {
  console.clearScreen();
  drawTitleBarAndBackdrop(console);
  console.setColor(console::kYellow, console::kBlue);
}

// Two lines fill rows 18 and 19 and blank rows 20-22, so no older help remains; text past 40
// characters or five lines is dropped.
void showHelp(console::Console& console, std::span<const std::string_view> lines) {
  for (int row = kHelpBoxTop; row <= kHelpBoxBottom; ++row) {
    const auto index = static_cast<std::size_t>(row - kHelpBoxTop);
    std::string padded(index < lines.size() ? lines[index] : std::string_view{});
    padded.resize(kHelpBoxWidth, ' ');
    console.locate(row, kHelpBoxColumn);
    console.printText(padded, console::LineEnd::kYes);
  }
}

}  // namespace editor
