/*
 * Sends a probe to the terminal and collects its answers until enough reports are in, the deadline
 * passes, a signal comes, or the input ends or fails. Whatever was recognised by then is returned,
 * so a caller may get fewer reports than it hoped for.
 */
#include "console/posix/probe_terminal.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "console/posix/descriptor_wait.h"
#include "console/terminal/charset_probe.h"

namespace console {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kReadSize = 256;

// The probe's few bytes go out whole or not at all: a terminal that takes none now is
// not asked.
bool writeWhole(int output, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(output, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

std::chrono::milliseconds millisecondsLeft(SteadyClock::time_point deadline) {
  // Rounded up, so 0.3 ms left waits 1 ms instead of 0; a deadline already past gives 0, not a
  // negative time.
  return std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()),
                  std::chrono::milliseconds{0});
}

// False once the input has nothing more to give or a signal has come.
bool readMore(int input, int signalFd, SteadyClock::time_point deadline, std::string& bytes) {
  const WaitOutcome outcome =
      waitForDescriptor(input, Readiness::kReadable, signalFd, millisecondsLeft(deadline));
  if (outcome.interrupted) {
    // Nothing was read, but the caller's loop goes on and checks the fixed deadline again, so
    // interruptions do not extend it.
    return true;
  }
  if (outcome.failed || outcome.signalCame || !outcome.ready) {
    return false;
  }
  std::array<char, kReadSize> buffer{};
  const ssize_t count = ::read(input, buffer.data(), buffer.size());
  if (count <= 0) {
    // A count of 0 is the end of the input and stops the loop.
    return count < 0 && (errno == EINTR || errno == EAGAIN);
  }
  bytes.append(buffer.data(), static_cast<std::size_t>(count));
  return true;
}

}  // namespace

bool sendTerminalProbe(int output, std::string_view probe) {
  return writeWhole(output, probe);
}

void eraseTerminalProbe(int output) {
  writeWhole(output, kEraseTerminalProbe);
}

ProbeReading awaitProbeAnswers(int input, int signalFd, SteadyClock::time_point deadline) {
  std::string bytes;
  ProbeReading reading;
  while (reading.reports.size() < kProbeAnswers && SteadyClock::now() < deadline &&
         readMore(input, signalFd, deadline, bytes)) {
    // Parsed again from the first byte, since one answer may be split over two reads.
    reading = readProbeAnswers(bytes);
  }
  return reading;
}

}  // namespace console
