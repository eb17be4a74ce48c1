#include "console/screen/screen_presenter.h"

#include <cstddef>

namespace console {

ScreenPresenter::ScreenPresenter(FrameWriter& writer) : writer_(writer) {
  const std::optional<ScreenSize> size = writer_.size();
  terminal_ = size.has_value();
  size_ = size.value_or(ScreenSize{kRows, kColumns});
}

void ScreenPresenter::present(const Screen& screen, Cursor cursor) {
  last_ = screen;
  lastCursor_ = cursor;
  if (!fits()) {
    if (!noticeShown_) {
      noticeShown_ = true;
      writer_.writeNotice(size_);
      drawn_ = true;
    }
    return;
  }
  noticeShown_ = false;
  // Only once a frame has gone is there something to leave: an ending while the first
  // one went, presented again on the way out, finds nothing more to send.
  if (writer_.writeFrame(screen, cursor)) {
    drawn_ = true;
  }
}

void ScreenPresenter::ringBells(int count) {
  if (count > 0) {
    writer_.writeBells(count);
  }
}

void ScreenPresenter::suspend() noexcept {
  if (terminal_ && drawn_) {
    writer_.writeLeave();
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
  if (size != size_) {
    size_ = size;
    redraw();
  }
}

// Once: the host may leave before its device's last part goes.
void ScreenPresenter::leave() noexcept {
  if (drawn_) {
    writer_.writeLeave();
    drawn_ = false;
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
  return writer_.size().value_or(ScreenSize{kRows, kColumns});
}

void ScreenPresenter::redraw() {
  writer_.forget();
  noticeShown_ = false;
  if (last_) {
    present(*last_, lastCursor_);
  }
}

}  // namespace console
