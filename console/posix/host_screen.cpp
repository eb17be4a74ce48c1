#include "console/posix/host_screen.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "console/base/program_exit.h"
#include "console/posix/descriptor_wait.h"
#include "console/screen/console_device.h"

namespace console {

namespace {

constexpr int kOutput = STDOUT_FILENO;

// After an ending signal the last bytes get this long to go out, and no longer: a
// terminal that stopped reading (a dead SSH session) must not hold the ending back.
constexpr std::chrono::milliseconds kLastBytesGrace{250};

int millisecondsUntil(std::chrono::steady_clock::time_point until) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

StandardOutputSink::StandardOutputSink(ScreenKind kind, std::string_view programName,
                                       SignalWatch& signals)
    : kind_(kind),
      programName_(programName),
      signals_(signals),
      savedOutputFlags_(fcntl(kOutput, F_GETFL)) {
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
// on at once, and the presenter then decides whether the rest is still wanted. Once an
// ending has come, what the screen does not take within the grace is dropped.
std::size_t StandardOutputSink::write(std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t written = ::write(kOutput, bytes.data() + sent, bytes.size() - sent);
    if (written > 0) {
      sent += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      if (const std::optional<int> left = graceLeft()) {
        if (*left == 0 || (!awaitRoomForOutput(*left) && signals_.endingHasCome())) {
          return bytes.size();
        }
      } else if (!awaitRoomForOutput()) {
        signals_.actOnSignals();
        return sent;
      }
    } else if (written == 0 || errno != EINTR) {
      failed(written);
    }
  }
  return sent;
}

// A pipe whose reader has gone ends as SIGPIPE would, a terminal that refuses bytes has
// gone; a file or pipe that refuses them (a full disk) is a failure that is said.
void StandardOutputSink::failed(ssize_t written) const {
  if (written < 0 && errno == EPIPE) {
    throw ProgramExit{kBrokenPipeStatus, {}};
  }
  if (kind_ == ScreenKind::kFileOrPipe) {
    throw standardOutputLost(programName_);
  }
  throw ProgramExit{kHangUpStatus, {}};
}

// Dropped once an ending signal comes or the screen is gone; after an ending signal
// that came before, dropped once the screen has taken nothing for a short while.
void StandardOutputSink::writeLast(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(kOutput, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      const std::optional<int> left = graceLeft();
      if ((left && *left == 0) ||
          (!awaitRoomForOutput(left.value_or(-1)) && signals_.endingHasCome())) {
        return;
      }
    } else if (written == 0 || errno != EINTR) {
      return;
    }
  }
}

std::optional<int> StandardOutputSink::graceLeft() noexcept {
  if (!giveUpAt_ && signals_.endingUnderway()) {
    giveUpAt_ = std::chrono::steady_clock::now() + kLastBytesGrace;
  }
  if (!giveUpAt_) {
    return std::nullopt;
  }
  return millisecondsUntil(*giveUpAt_);
}

bool StandardOutputSink::awaitRoomForOutput(int timeoutMs) const {
  const std::optional<std::chrono::milliseconds> timeout =
      timeoutMs < 0
          ? std::nullopt
          : std::optional<std::chrono::milliseconds>(std::chrono::milliseconds{timeoutMs});
  const WaitOutcome outcome =
      waitForDescriptor(kOutput, Readiness::kWritable, signals_.signalFd(), timeout);
  // Interrupted by a signal, which is then on the pipe; any other failure shows at the
  // next write.
  return !outcome.interrupted && !outcome.signalCame;
}

}  // namespace console
