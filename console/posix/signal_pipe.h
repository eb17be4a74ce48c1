// The signals a running program acts on, turned into bytes on a pipe so that the
// host's one wait (descriptor_wait.h) sees them and the program acts on them
// outside the signal handler.
#pragma once

#include <array>
#include <csignal>
#include <utility>
#include <vector>

namespace console {

// Every signal whose default action ends the process ends the program with the
// terminal restored: SIGPIPE (a screen whose reader has gone), the timer, user and
// limit signals and the real-time ones as well as the four asked for by name. SIGXFSZ
// stays ignored where a program turns it into a write error. SIGTRAP is left to
// debuggers, and the faults of the program itself (SIGSEGV and the like) to the system.
inline constexpr std::array kWatchedSignals = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGTSTP, SIGCONT, SIGWINCH};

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
  // Each caught signal with the action it had before.
  std::vector<std::pair<int, struct sigaction>> saved_;
};

}  // namespace console
