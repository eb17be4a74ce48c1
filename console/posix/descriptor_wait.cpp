/*
 * Makes one select() call and turns its result into flags, without retrying or consuming input;
 * the caller reads, writes or waits again.
 */
#include "console/posix/descriptor_wait.h"

#include <sys/select.h>

#include <algorithm>
#include <cerrno>

namespace console {

namespace {

// FD_SET beyond this range would write outside the fd_set.
bool fitsSelect(int fd) {
  return fd >= 0 && fd < FD_SETSIZE;
}

}  // namespace

WaitOutcome waitForDescriptor(int fd, Readiness readiness, int signalFd,
                              std::optional<std::chrono::milliseconds> timeout) {
  WaitOutcome outcome;
  const bool watchesSignals = signalFd >= 0;
  if (!fitsSelect(fd) || (watchesSignals && !fitsSelect(signalFd))) {
    outcome.failed = true;
    // Set by hand because no system call has failed here, and readAtMost reports errno after a
    // failed wait.
    errno = EBADF;
    return outcome;
  }
  fd_set readable;
  fd_set writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_SET(fd, readiness == Readiness::kReadable ? &readable : &writable);
  if (watchesSignals) {
    FD_SET(signalFd, &readable);
  }
  timeval time{};
  if (timeout) {
    // select() rejects negative times, hence the clamp to zero; 1500 ms becomes 1 s and 500000 µs.
    const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(
        std::max(*timeout, std::chrono::milliseconds{0}));
    time.tv_sec = static_cast<decltype(time.tv_sec)>(micro.count() / 1'000'000);
    time.tv_usec = static_cast<decltype(time.tv_usec)>(micro.count() % 1'000'000);
  }
  const int ready =
      select(std::max(fd, signalFd) + 1, &readable, &writable, nullptr, timeout ? &time : nullptr);
  // After an error the sets are unspecified, so this returns before they are examined.
  if (ready < 0) {
    outcome.interrupted = errno == EINTR;
    outcome.failed = !outcome.interrupted;
    return outcome;
  }
  outcome.ready = FD_ISSET(fd, readiness == Readiness::kReadable ? &readable : &writable) != 0;
  // Both flags can be set by one wait.
  outcome.signalCame = watchesSignals && FD_ISSET(signalFd, &readable) != 0;
  return outcome;
}

}  // namespace console
