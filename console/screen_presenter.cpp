/*
 * Turns screens into bytes through the renderer and sends them to the sink, or sends a notice
 * instead while the screen does not fit. The last screen is kept so that a repaint or a new size
 * can show it again. drawn_ records that something has gone out, and without it suspend() and
 * leave() write nothing.
 */
#include "console/screen_presenter.h"

#include <cstddef>
#include <string>

namespace console {

ScreenPresenter::ScreenPresenter(RenderOptions options, ScreenSink& sink)
    : sink_(sink), renderer_(options) {
  const std::optional<ScreenSize> size = sink_.size();
  terminal_ = size.has_value();
  size_ = size.value_or(ScreenSize{kRows, kColumns});
  renderer_.setTerminalColumns(size_.columns);
}

void ScreenPresenter::present(const Screen& screen, bool showCursor) {
  // Kept even when only the notice shows, so that redraw() has the screen once there is room.
  last_ = screen;
  lastShowCursor_ = showCursor;
  if (!fits()) {
    if (!noticeShown_) {
      send(renderer_.smallTerminalNotice(size_.rows, size_.columns));
      noticeShown_ = true;
      drawn_ = true;
    }
    return;
  }
  noticeShown_ = false;
  const std::string bytes = renderer_.frame(screen, showCursor);
  if (!bytes.empty()) {
    send(bytes);
    drawn_ = true;
  }
}

void ScreenPresenter::ringBells(int count) {
  // Also guards the cast: a negative count would become a huge length.
  if (count > 0) {
    send(std::string(static_cast<std::size_t>(count), '\a'));
  }
}

void ScreenPresenter::suspend() noexcept {
  if (terminal_ && drawn_) {
    sink_.writeLast(renderer_.leave());
  }
}

void ScreenPresenter::repaint() {
  if (terminal_) {
    size_ = readSize();
    redraw();
  }
}

void ScreenPresenter::resized() {
  if (!terminal_) {
    return;
  }
  const ScreenSize size = readSize();
  if (size.rows != size_.rows || size.columns != size_.columns) {
    size_ = size;
    redraw();
  }
}

void ScreenPresenter::leave() noexcept {
  if (drawn_) {
    sink_.writeLast(renderer_.leave());
  }
}

void ScreenPresenter::dropKeysBehindNotice(std::deque<Key>& keys, std::size_t first) {
  if (!noticeShown_ || keys.size() <= first) {
    return;
  }
  const auto dropped = static_cast<int>(keys.size() - first);
  keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(first), keys.end());
  ringBells(dropped);
}

ScreenSize ScreenPresenter::readSize() const {
  return sink_.size().value_or(ScreenSize{kRows, kColumns});
}

void ScreenPresenter::redraw() {
  // Counted before present() sends anything, so that a send() this call interrupted sees the
  // change and stops.
  ++repaints_;
  renderer_.invalidate();
  renderer_.setTerminalColumns(size_.columns);
  // Cleared so that a screen still too small gets the notice again, fitted to the new size.
  noticeShown_ = false;
  if (last_) {
    present(*last_, lastShowCursor_);
  }
}

// A signal acted on while the bytes went may have repainted everything, which makes
// the rest of these bytes moot.
void ScreenPresenter::send(std::string_view bytes) {
  const unsigned repaints = repaints_;
  // The sink may take only part of the bytes; what it reports as written is cut off the front and
  // the rest is offered again.
  while (!bytes.empty()) {
    bytes.remove_prefix(sink_.write(bytes));
    if (repaints_ != repaints) {
      return;
    }
  }
}

}  // namespace console
