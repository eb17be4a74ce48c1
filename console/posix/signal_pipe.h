// The signals a running program acts on, turned into bytes on a pipe so that the
// host's one wait (descriptor_wait.h) sees them and the program acts on them
// outside the signal handler.
#pragma once

#include <array>
#include <csignal>
#include <vector>

namespace console {

// SIGPIPE too: a screen whose reader has gone ends the program like any other ending,
// with the terminal restored.
inline constexpr std::array<int, 8> kWatchedSignals = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,
                                                       SIGPIPE, SIGTSTP, SIGCONT, SIGWINCH};

// Catches the watched signals for as long as it lives; one at a time.
class SignalPipe {
 public:
  SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;
  ~SignalPipe();

  // Readable when a signal has come.
  [[nodiscard]] int fd() const { return ends_[0]; }
  // The signals caught since the last call, in the order they came.
  std::vector<int> take();
  // Stops the process the way the terminal's suspend key would; returns once it
  // continues.
  void stopProcess();

 private:
  static void catchSignal(int signal);

  std::array<int, 2> ends_{-1, -1};
  std::array<struct sigaction, kWatchedSignals.size()> saved_{};
};

}  // namespace console
