// The one place where the POSIX host sleeps: until a descriptor (the terminal, a pipe, a
// file) is ready, a signal has come, or a timeout has passed. Built on select(), which
// every POSIX system supports for terminals (macOS's poll() reports POLLNVAL for them).
#pragma once

#include <chrono>
#include <optional>

namespace console {

enum class Readiness { kReadable, kWritable };

struct WaitOutcome {
  // Readable (a terminal that hung up, a file at its end included) or writable (a
  // screen that is gone included): the next read or write tells which.
  bool ready = false;
  bool signalCame = false;  // the signal pipe is readable
  // Ended by a signal's handler before anything was ready: the signal is on the pipe
  // for the next wait.
  bool interrupted = false;
  // The descriptor cannot be waited on (closed, or beyond what select() takes).
  bool failed = false;
};

// signalFd -1: no signals are watched. No timeout: as long as it takes; zero: a look.
[[nodiscard]] WaitOutcome waitForDescriptor(int fd, Readiness readiness, int signalFd,
                                            std::optional<std::chrono::milliseconds> timeout);

}  // namespace console
