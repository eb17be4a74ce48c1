#include "console/posix/host_screen.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "console/console_device.h"
#include "console/posix/descriptor_wait.h"
#include "console/program_exit.h"

namespace console {

namespace {

constexpr int kOutput = STDOUT_FILENO;

}  // namespace

StandardOutputSink::StandardOutputSink(ScreenKind kind, SignalWatch& signals)
    : kind_(kind), signals_(signals), savedOutputFlags_(fcntl(kOutput, F_GETFL)) {
  stopBlocking();
}

// The descriptor's flags are shared with the shell and whatever else writes there.
StandardOutputSink::~StandardOutputSink() {
  blockAgain();
}

void StandardOutputSink::blockAgain() noexcept {
  if (savedOutputFlags_ >= 0) {
    fcntl(kOutput, F_SETFL, savedOutputFlags_);
  }
}

void StandardOutputSink::stopBlocking() noexcept {
  if (savedOutputFlags_ >= 0) {
    fcntl(kOutput, F_SETFL, savedOutputFlags_ | O_NONBLOCK);
  }
}

std::optional<ScreenSize> StandardOutputSink::size() const {
  if (kind_ != ScreenKind::kTerminal) {
    return std::nullopt;
  }
  winsize window{};
  if (ioctl(kOutput, TIOCGWINSZ, &window) != 0 || window.ws_row == 0 || window.ws_col == 0) {
    return ScreenSize{kRows, kColumns};
  }
  return ScreenSize{window.ws_row, window.ws_col};
}

// As far as the screen takes bytes. Signals that come while it takes nothing are acted
// on at once, and the presenter then decides whether the rest is still wanted.
std::size_t StandardOutputSink::write(std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t written = ::write(kOutput, bytes.data() + sent, bytes.size() - sent);
    if (written > 0) {
      sent += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      if (!awaitRoomForOutput()) {
        signals_.actOnSignals();
        return sent;
      }
    } else if (written == 0 || errno != EINTR) {
      const bool readerGone = written < 0 && errno == EPIPE;
      throw ProgramExit{readerGone ? kBrokenPipeStatus : kHangUpStatus, {}};
    }
  }
  return sent;
}

// Dropped once an ending signal has come or the screen is gone.
void StandardOutputSink::writeLast(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(kOutput, bytes.data(), bytes.size());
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

bool StandardOutputSink::awaitRoomForOutput() const {
  const WaitOutcome outcome =
      waitForDescriptor(kOutput, Readiness::kWritable, signals_.signalFd(), std::nullopt);
  // Interrupted by a signal, which is then on the pipe; any other failure shows at the
  // next write.
  return !outcome.interrupted && !outcome.signalCame;
}

}  // namespace console
