#include "console/posix/host_screen.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "console/program_exit.h"

namespace console {

namespace {

constexpr int kOutput = STDOUT_FILENO;

}  // namespace

HostScreen::HostScreen(RenderOptions options, bool terminal)
    : terminal_(terminal), renderer_(options), size_(readSize()) {}

void HostScreen::present(const Screen& screen, bool showCursor) {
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

void HostScreen::ringBells(int count) {
  if (count > 0) {
    send(std::string(static_cast<std::size_t>(count), '\a'));
  }
}

void HostScreen::suspend() {
  if (terminal_ && drawn_) {
    send(renderer_.leave());
  }
}

void HostScreen::repaint() {
  if (terminal_) {
    size_ = readSize();
    redraw();
  }
}

void HostScreen::resized() {
  if (!terminal_) {
    return;
  }
  const Size size = readSize();
  if (size.rows != size_.rows || size.columns != size_.columns) {
    size_ = size;
    redraw();
  }
}

void HostScreen::leave() noexcept {
  if (drawn_) {
    sendQuietly(renderer_.leave());
  }
}

HostScreen::Size HostScreen::readSize() const {
  winsize window{};
  if (!terminal_ || ioctl(kOutput, TIOCGWINSZ, &window) != 0 || window.ws_row == 0 ||
      window.ws_col == 0) {
    return Size{kRows, kColumns};
  }
  return Size{window.ws_row, window.ws_col};
}

void HostScreen::redraw() {
  renderer_.invalidate();
  noticeShown_ = false;
  if (last_) {
    present(*last_, lastShowCursor_);
  }
}

// The whole of bytes in one write as far as the terminal takes it; a screen that
// can no longer be written to is a hang-up.
void HostScreen::send(std::string_view bytes) {
  if (!sendQuietly(bytes)) {
    throw ProgramExit{kHangUpStatus, {}};
  }
}

bool HostScreen::sendQuietly(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = write(kOutput, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      pollfd output{kOutput, POLLOUT, 0};
      poll(&output, 1, -1);
    } else if (written == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace console
