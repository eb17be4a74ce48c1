// The real paysetup with --high-contrast on a terminal: on every screen, every cell of
// text reads at 4.5:1 or better and the highlighted label at 7:1, in each colour mode,
// reckoned from the VGA palette of the colours the terminal was sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/door_directory.h"
#include "tests/support/main_screen_labels.h"
#include "tests/support/terminal_session.h"

namespace {

using testing_support::CellView;
using testing_support::itemRow;
using testing_support::kConsoleColours;
using testing_support::kLabelColumn;
using testing_support::kLabelWidth;
using testing_support::TerminalSession;
using testing_support::hostkey::kDown;
using testing_support::hostkey::kEnter;
using testing_support::hostkey::kUp;

// WCAG 2's relative luminance of an sRGB colour 0xRRGGBB.
double luminance(std::uint32_t rgb) {
  auto channel = [rgb](int shift) {
    const double value = static_cast<double>((rgb >> shift) & 0xFF) / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
}

double contrast(int foreground, int background) {
  const double a = luminance(kConsoleColours[static_cast<std::size_t>(foreground)].rgb);
  const double b = luminance(kConsoleColours[static_cast<std::size_t>(background)].rgb);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Blanks, the full block and the shades show no text.
bool isText(char32_t glyph) {
  return glyph != U' ' && glyph != U'\u2588' && glyph != U'\u2591';
}

struct Screenful {
  const char* name;
  std::vector<std::string> keys;  // from the start question on
  std::string shows;              // a text of the screen, once it is there
  int highlighted = 0;            // the item whose label must read at 7:1
};

const std::vector<Screenful> kScreens = {
    {"the start question", {}, "Type 'OK'"},
    {"the main screen, item 1 highlighted",
     {"OK\r", std::string(kDown)},
     "Menu Options Added So Far",
     1},
    {"the main screen, item 16 highlighted",
     {"OK\r", std::string(kUp)},
     "Menu Options Added So Far",
     16},
    {"item 1's field and help", {"OK\r", std::string(kDown) + std::string(kEnter), "Bob"}, "Bob"},
    {"the option dialogue",
     {"OK\r", std::string(kUp) + std::string(kUp) + std::string(kEnter), "A"},
     "Menu Option #:  1"},
};

class HighContrast : public ::testing::TestWithParam<const char*> {
 protected:
  testing_support::DoorDirectory door_{"paysetup-contrast"};
};

TEST_P(HighContrast, EveryTextCellReadsAtFourAndAHalfAndTheHighlightAtSeven) {
  for (const Screenful& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    TerminalSession session(testing_support::startIn(
        door_.path(), PAYSETUP_PATH, {"--high-contrast", std::string("--colors=") + GetParam()}));
    ASSERT_TRUE(session.waitForText("Type 'OK'")) << session.screenText();
    for (const std::string& keys : screen.keys) {
      session.type(keys);
      session.waitUntil([] { return false; }, std::chrono::milliseconds{200});
    }
    ASSERT_TRUE(session.waitForText(screen.shows)) << session.screenText();
    std::ostringstream faults;
    int textCells = 0;
    for (int row = 1; row <= console::kWindowBottom; ++row) {
      for (int column = 1; column <= console::kColumns; ++column) {
        const CellView cell = session.cell(row, column);
        if (!isText(cell.glyph)) {
          continue;
        }
        ++textCells;
        ASSERT_GE(cell.foreground, 0) << "row " << row << ", column " << column << ": " << cell;
        ASSERT_GE(cell.background, 0) << "row " << row << ", column " << column << ": " << cell;
        const bool highlight = screen.highlighted != 0 && row == itemRow(screen.highlighted) &&
                               column >= kLabelColumn && column < kLabelColumn + kLabelWidth;
        const double needed = highlight ? 7.0 : 4.5;
        const double ratio = contrast(cell.foreground, cell.background);
        if (ratio < needed) {
          faults << "row " << row << ", column " << column << ": " << cell << " reads at " << ratio
                 << ":1, below " << needed << ":1\n";
        }
      }
    }
    EXPECT_GT(textCells, 0);
    EXPECT_EQ(faults.str(), "") << session.screenText();
  }
}

// --colors still decides how the colours are sent.
INSTANTIATE_TEST_SUITE_P(ColourModes, HighContrast, ::testing::Values("8", "16", "256", "24bit"));

}  // namespace
