#include "console/posix/host_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "console/program_exit.h"

namespace console {

namespace {

constexpr int kOutput = STDOUT_FILENO;

}  // namespace

HostScreen::HostScreen(RenderOptions options, bool terminal, SignalWatch& signals)
    : terminal_(terminal),
      signals_(signals),
      savedOutputFlags_(fcntl(kOutput, F_GETFL)),
      renderer_(options),
      size_(readSize()) {
  // Output never blocks: waiting for the screen to take more is also waiting for the
  // signals.
  if (savedOutputFlags_ >= 0) {
    fcntl(kOutput, F_SETFL, savedOutputFlags_ | O_NONBLOCK);
  }
}

// The descriptor's flags are shared with the shell and whatever else writes there.
HostScreen::~HostScreen() {
  if (savedOutputFlags_ >= 0) {
    fcntl(kOutput, F_SETFL, savedOutputFlags_);
  }
}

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

void HostScreen::suspend() noexcept {
  if (terminal_ && drawn_) {
    sendLastBytes(renderer_.leave());
  }
  if (savedOutputFlags_ >= 0) {
    fcntl(kOutput, F_SETFL, savedOutputFlags_);
  }
}

void HostScreen::repaint() {
  if (savedOutputFlags_ >= 0) {
    fcntl(kOutput, F_SETFL, savedOutputFlags_ | O_NONBLOCK);
  }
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
    sendLastBytes(renderer_.leave());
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
  ++repaints_;
  renderer_.invalidate();
  noticeShown_ = false;
  if (last_) {
    present(*last_, lastShowCursor_);
  }
}

// The whole of bytes as far as the screen takes them. A signal that comes while the
// screen takes nothing is acted on at once; one that repaints everything makes the rest
// of these bytes moot.
void HostScreen::send(std::string_view bytes) {
  const unsigned repaints = repaints_;
  while (!bytes.empty()) {
    const ssize_t written = write(kOutput, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      if (!awaitRoomForOutput()) {
        signals_.actOnSignals();
        if (repaints_ != repaints) {
          return;
        }
      }
    } else if (written == 0 || errno != EINTR) {
      const bool readerGone = written < 0 && errno == EPIPE;
      throw ProgramExit{readerGone ? kBrokenPipeStatus : kHangUpStatus, {}};
    }
  }
}

void HostScreen::sendLastBytes(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = write(kOutput, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      if (!awaitRoomForOutput() && signals_.endingHasCome()) {
        return;
      }
    } else if (written == 0 || errno != EINTR) {
      return;
    }
  }
}

bool HostScreen::awaitRoomForOutput() const {
  std::array<pollfd, 2> fds{{{kOutput, POLLOUT, 0}, {signals_.signalFd(), POLLIN, 0}}};
  if (poll(fds.data(), fds.size(), -1) < 0) {
    // Interrupted by a signal, which is then on the pipe; any other failure shows at the
    // next write.
    return errno != EINTR;
  }
  return (fds[1].revents & POLLIN) == 0;
}

}  // namespace console
