// What the operator sees: the frames, the bell and the notice of a screen too small
// for the 80x25 one, written through a host's frame writer. The policy lives here so
// that every host shows the same thing; a host supplies only the writer (the bytes of
// a terminal, file or pipe, or a Windows console's cells).
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "console/base/key.h"
#include "console/screen/frame_writer.h"
#include "console/screen/screen.h"

namespace console {

class ScreenPresenter {
 public:
  // Asks the writer once whether the screen is a terminal or console, and its size.
  explicit ScreenPresenter(FrameWriter& writer);

  // Shows the screen, or the small-screen notice (once) while the screen the operator
  // sees is smaller than 80x25.
  void present(const Screen& screen, Cursor cursor);
  void ringBells(int count);
  // Before the program stops: the terminal as the shell expects it.
  void suspend() noexcept;
  // The terminal may show anything after a stop: everything again, at its size now.
  void repaint();
  // The screen may have a new size: everything again when it has.
  void resized();
  // The last thing the program shows.
  void leave() noexcept;
  // Keys from index first on that arrived while the small-screen notice showed are
  // dropped with a beep each: nothing may act unseen.
  void dropKeysBehindNotice(std::deque<Key>& keys, std::size_t first);

 private:
  [[nodiscard]] ScreenSize readSize() const;
  [[nodiscard]] bool fits() const { return size_.rows >= kRows && size_.columns >= kColumns; }

  void redraw();

  FrameWriter& writer_;
  bool terminal_;
  ScreenSize size_;
  std::optional<Screen> last_;
  Cursor lastCursor_ = Cursor::kHidden;
  bool noticeShown_ = false;
  bool drawn_ = false;
};

}  // namespace console
