// The signals a running program acts on, turned into bytes on a pipe so that the
// host's one wait (descriptor_wait.h) sees them and the program acts on them
// outside the signal handler, each taken as what it means to the program.
#pragma once

#include <array>
#include <csignal>
#include <utility>
#include <vector>

namespace console {

// What a caught signal asks of the program.
enum class SignalMeaning { kEnds, kStops, kContinues, kResizes };

struct SignalEvent {
  int signal;
  SignalMeaning meaning;
};

struct WatchedSignal {
  int signal;
  SignalMeaning meaning;
};

// Every signal whose default action ends the process (those that dump core as well)
// ends the program with the terminal restored, and then as that signal would, besides
// the stop, the continue and the window's resize. The real-time signals end it too
// (signal_pipe.cpp adds them). A signal that whoever started the program ignores
// (nohup, a background job, or SIGXFSZ where a program turns it into a write error)
// stays ignored.
inline constexpr std::array kWatchedSignals = {WatchedSignal{SIGTERM, SignalMeaning::kEnds},
                                               WatchedSignal{SIGHUP, SignalMeaning::kEnds},
                                               WatchedSignal{SIGINT, SignalMeaning::kEnds},
                                               WatchedSignal{SIGQUIT, SignalMeaning::kEnds},
                                               WatchedSignal{SIGPIPE, SignalMeaning::kEnds},
                                               WatchedSignal{SIGUSR1, SignalMeaning::kEnds},
                                               WatchedSignal{SIGUSR2, SignalMeaning::kEnds},
                                               WatchedSignal{SIGALRM, SignalMeaning::kEnds},
                                               WatchedSignal{SIGVTALRM, SignalMeaning::kEnds},
                                               WatchedSignal{SIGPROF, SignalMeaning::kEnds},
                                               WatchedSignal{SIGXCPU, SignalMeaning::kEnds},
                                               WatchedSignal{SIGXFSZ, SignalMeaning::kEnds},
                                               WatchedSignal{SIGPOLL, SignalMeaning::kEnds},
                                               WatchedSignal{SIGPWR, SignalMeaning::kEnds},
                                               WatchedSignal{SIGSTKFLT, SignalMeaning::kEnds},
                                               WatchedSignal{SIGSYS, SignalMeaning::kEnds},
                                               WatchedSignal{SIGTRAP, SignalMeaning::kEnds},
                                               WatchedSignal{SIGABRT, SignalMeaning::kEnds},
                                               WatchedSignal{SIGSEGV, SignalMeaning::kEnds},
                                               WatchedSignal{SIGBUS, SignalMeaning::kEnds},
                                               WatchedSignal{SIGILL, SignalMeaning::kEnds},
                                               WatchedSignal{SIGFPE, SignalMeaning::kEnds},
                                               WatchedSignal{SIGTSTP, SignalMeaning::kStops},
                                               WatchedSignal{SIGCONT, SignalMeaning::kContinues},
                                               WatchedSignal{SIGWINCH, SignalMeaning::kResizes}};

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
  std::vector<SignalEvent> take();
  // Stops the process the way the terminal's suspend key would; returns once it
  // continues.
  void stopProcess();

 private:
  // Returns what the signal did before.
  static struct sigaction catchSignal(int signal);

  std::array<int, 2> ends_{-1, -1};
  // Each caught signal with the action it had before.
  std::vector<std::pair<int, struct sigaction>> saved_;
};

// Ends the process as the signal would by default (a core dump where it makes one),
// once the program has restored what it changed; returns only if the signal does not
// end it.
void raiseWithDefaultAction(int signal);

}  // namespace console
