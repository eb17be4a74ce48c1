// Where a Windows console shows the screen: the window's size, not the buffer's, and
// the screen's place in the buffer as the window moves over it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/windows/console_window.h"

namespace {

using console::ScreenSize;
using console::windows::BufferPoint;
using console::windows::BufferWindow;
using console::windows::screenOriginIn;
using console::windows::windowSizeOf;

// A classic console: a 9001-row buffer, an 80x25 window some way down it.
constexpr BufferWindow kClassic{80, 9001, 0, 120, 79, 144};

TEST(ConsoleWindow, TheSizeIsTheWindowsNotTheBuffers) {
  EXPECT_EQ(windowSizeOf(kClassic), (ScreenSize{25, 80}));
  EXPECT_EQ(windowSizeOf(BufferWindow{120, 9001, 0, 0, 99, 19}), (ScreenSize{20, 100}))
      << "a window shrunk to 20 rows in a buffer that did not change";
}

struct OriginCase {
  std::string name;
  BufferWindow view;
  std::optional<BufferPoint> current;
  BufferPoint origin;
};

TEST(ConsoleWindow, TheScreenStaysWhileItShowsAndFollowsTheWindowOtherwise) {
  const std::vector<OriginCase> cases{
      {"first frame: the window's top left", kClassic, std::nullopt, {0, 120}},
      {"still wholly in view",
       BufferWindow{100, 9001, 0, 110, 99, 149},
       BufferPoint{0, 120},
       {0, 120}},
      {"the window scrolled away", kClassic, BufferPoint{0, 40}, {0, 120}},
      {"the window scrolled half over it",
       BufferWindow{80, 9001, 0, 130, 79, 154},
       BufferPoint{0, 120},
       {0, 130}},
      {"the buffer reflowed under it",
       BufferWindow{90, 300, 5, 10, 94, 34},
       BufferPoint{0, 120},
       {5, 10}},
      {"too few rows below the window", BufferWindow{80, 30, 0, 20, 79, 29}, std::nullopt, {0, 5}},
      {"a buffer shorter than the screen",
       BufferWindow{80, 20, 0, 0, 79, 19},
       std::nullopt,
       {0, 0}},
  };
  for (const OriginCase& c : cases) {
    EXPECT_EQ(screenOriginIn(c.view, c.current), c.origin) << c.name;
  }
}

TEST(ConsoleWindow, AMouseReportsBufferCellIsAScreenCellOnlyOnTheScreen) {
  const BufferPoint origin{0, 120};
  using console::Position;
  using console::windows::screenCellAt;
  EXPECT_EQ(screenCellAt(origin, {0, 120}), (Position{1, 1}));
  EXPECT_EQ(screenCellAt(origin, {79, 144}), (Position{25, 80}));
  EXPECT_EQ(screenCellAt(origin, {9, 123}), (Position{4, 10}));
  EXPECT_EQ(screenCellAt(origin, {80, 130}), std::nullopt) << "right of the screen";
  EXPECT_EQ(screenCellAt(origin, {5, 119}), std::nullopt) << "above it";
  EXPECT_EQ(screenCellAt(origin, {5, 145}), std::nullopt) << "below it";
}

using console::windows::FramePlacement;
using console::windows::ScreenPlace;

TEST(ConsoleWindow, AWindowThatGrowsAroundTheScreenMovesNothingAndClearsNothing) {
  ScreenPlace place;
  EXPECT_EQ(place.beforeFrame(kClassic),
            (FramePlacement{.origin = {0, 120}, .clearWindow = true, .writeAll = true}))
      << "the first frame clears the window it shows in";
  EXPECT_EQ(place.beforeFrame(kClassic), (FramePlacement{.origin = {0, 120}}))
      << "then only the changes";

  // Taller and wider, over the history above and the empty rows below: the screen
  // still shows whole.
  place.forget();
  EXPECT_EQ(place.beforeFrame(BufferWindow{120, 9001, 0, 100, 119, 159}),
            (FramePlacement{.origin = {0, 120}, .writeAll = true}))
      << "every cell again, in its place, nothing cleared";
  EXPECT_EQ(place.beforeFrame(BufferWindow{120, 9001, 0, 100, 119, 159}),
            (FramePlacement{.origin = {0, 120}}));
}

TEST(ConsoleWindow, AScreenThatMustFollowTheWindowLeavesNoCopyBehind) {
  ScreenPlace place;
  (void)place.beforeFrame(kClassic);
  // The operator scrolled up into the history: the screen follows to the window's
  // top, and its copy below, where cmd would print once the program ends, is blanked.
  EXPECT_EQ(place.beforeFrame(BufferWindow{80, 9001, 0, 60, 79, 84}),
            (FramePlacement{.origin = {0, 60},
                            .eraseOldCopyAt = BufferPoint{0, 120},
                            .clearWindow = true,
                            .writeAll = true}));

  // After the small-screen notice, the screen starts anew where the window is.
  place.noticeShown();
  EXPECT_EQ(place.beforeFrame(BufferWindow{80, 9001, 0, 60, 79, 84}),
            (FramePlacement{.origin = {0, 60}, .clearWindow = true, .writeAll = true}));
}

}  // namespace
