// Where the 80x25 screen lies in a console's buffer, and the size of the window the
// operator sees. A classic console's buffer is far taller than its window (9001 rows
// by default) and reports only changes of the buffer, so both are decided from the
// window. Pure: no Windows header, so it is tested on every platform.
#pragma once

#include <optional>

#include "console/screen/frame_writer.h"
#include "console/screen/screen.h"

namespace console::windows {

// A cell of the buffer, 0-based.
struct BufferPoint {
  int column;
  int row;
  friend bool operator==(const BufferPoint&, const BufferPoint&) = default;
};

// What GetConsoleScreenBufferInfo tells: the buffer's size (dwSize) and the window
// into it (srWindow, its edges inclusive).
struct BufferWindow {
  int bufferColumns;
  int bufferRows;
  int left;
  int top;
  int right;
  int bottom;
};

[[nodiscard]] ScreenSize windowSizeOf(const BufferWindow& view);

// The buffer cell of the screen's top left. The screen stays where it is while all of
// it lies in the window; otherwise (no place yet, the window scrolled away from it or
// the buffer reflowed) it goes to the window's top left, moved up where the buffer has
// fewer rows below it.
[[nodiscard]] BufferPoint screenOriginIn(const BufferWindow& view,
                                         std::optional<BufferPoint> current);

// What a frame takes before its cells are written: where the screen goes, and what of
// the buffer is blanked first.
struct FramePlacement {
  BufferPoint origin;
  // The copy at the screen's last place, which cmd would otherwise print over once the
  // program ends.
  std::optional<BufferPoint> eraseOldCopyAt = std::nullopt;
  // The window blanked, as a terminal is cleared: nothing of what was there shows
  // beside the screen. Only where the screen is new to the window.
  bool clearWindow = false;
  // Every cell written, not only the changed ones.
  bool writeAll = false;
  friend bool operator==(const FramePlacement&, const FramePlacement&) = default;
};

// The screen's place in the buffer from frame to frame. While all of it shows in the
// window (a window that grows, say) it keeps its place: nothing moves, nothing is
// cleared, the operator's history stays. When the window has left it, it follows.
class ScreenPlace {
 public:
  // Before each frame, with the window as it is now.
  [[nodiscard]] FramePlacement beforeFrame(const BufferWindow& view);
  // The screen may show anything: the next frame writes every cell, in the same place.
  void forget() { writeAll_ = true; }
  // The small-screen notice took the window: the next frame starts anew.
  void noticeShown() {
    origin_.reset();
    writeAll_ = true;
  }
  [[nodiscard]] const std::optional<BufferPoint>& origin() const { return origin_; }

 private:
  std::optional<BufferPoint> origin_;  // none before the first frame
  bool writeAll_ = true;
};

// The screen cell (1-based) of a buffer cell, as the mouse reports one, with the screen
// at origin; nullopt outside the screen.
[[nodiscard]] std::optional<Position> screenCellAt(BufferPoint origin, BufferPoint cell);

}  // namespace console::windows
