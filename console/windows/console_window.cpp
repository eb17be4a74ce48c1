/*
 * Decides where the screen lies in the console's buffer and what must be blanked or rewritten when
 * it moves. beforeFrame() keeps the last origin while the whole screen shows there, and otherwise
 * takes a new one. screenCellAt() goes the other way, from a buffer cell to a screen cell.
 */
#include "console/windows/console_window.h"

#include <algorithm>
#include <utility>

namespace console::windows {

namespace {

bool wholeScreenShowsAt(const BufferWindow& view, BufferPoint origin) {
  return origin.column >= view.left && origin.column + kColumns - 1 <= view.right &&
         origin.row >= view.top && origin.row + kRows - 1 <= view.bottom &&
         origin.row + kRows <= view.bufferRows;
}

}  // namespace

ScreenSize windowSizeOf(const BufferWindow& view) {
  return ScreenSize{view.bottom - view.top + 1, view.right - view.left + 1};
}

BufferPoint screenOriginIn(const BufferWindow& view, std::optional<BufferPoint> current) {
  if (current && wholeScreenShowsAt(view, *current)) {
    return *current;
  }
  // With 9001 buffer rows the lowest start is row 8976.
  const int lowest = std::max(0, view.bufferRows - kRows);
  return BufferPoint{view.left, std::min(view.top, lowest)};
}

FramePlacement ScreenPlace::beforeFrame(const BufferWindow& view) {
  FramePlacement placement{.origin = screenOriginIn(view, origin_),
                           .writeAll = std::exchange(writeAll_, false)};
  if (origin_ != placement.origin) {
    // Must be read before origin_ is replaced; on the first frame it is empty, so nothing is
    // erased.
    placement.eraseOldCopyAt = origin_;
    placement.clearWindow = true;
    placement.writeAll = true;
    origin_ = placement.origin;
  }
  return placement;
}

std::optional<Position> screenCellAt(BufferPoint origin, BufferPoint cell) {
  const Position place{cell.row - origin.row + 1, cell.column - origin.column + 1};
  if (place.row < 1 || place.row > kRows || place.column < 1 || place.column > kColumns) {
    return std::nullopt;
  }
  return place;
}

}  // namespace console::windows
