#include "console/posix/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <tuple>

namespace console {

namespace {

// The program's own faults: the kernel raises them at the instruction that failed, and
// a handler that returned would only come back to it.
constexpr std::array kFaultSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS};

// A signal handler can reach nothing but static storage: the write end of the pipe
// through which signals join the device's waits.
volatile std::sig_atomic_t signalPipeInput = -1;
// Set before a signal's byte is written, so that taking none costs no system call.
volatile std::sig_atomic_t signalsPending = 0;

bool isOwnFault(int signal, const siginfo_t* info) {
  // A positive code is the kernel's; kill() and raise() give SI_USER, SI_TKILL and the like.
  return info != nullptr && info->si_code > 0 &&
         std::find(kFaultSignals.begin(), kFaultSignals.end(), signal) != kFaultSignals.end();
}

extern "C" void noteSignal(int signal, siginfo_t* info, void* /*context*/) {
  if (isOwnFault(signal, info)) {
    // Blocked while the handler runs: the process ends as the fault's default says
    // once the handler returns.
    raiseWithDefaultAction(signal);
    return;
  }
  const int savedErrno = errno;
  signalsPending = 1;
  const auto byte = static_cast<unsigned char>(signal);
  if (write(signalPipeInput, &byte, 1) < 0) {
    // Only a pipe full of signals not yet acted on refuses the byte.
  }
  errno = savedErrno;
}

SignalMeaning meaningOf(int signal) {
  const auto* const watched =
      std::find_if(kWatchedSignals.begin(), kWatchedSignals.end(),
                   [signal](const WatchedSignal& row) { return row.signal == signal; });
  return watched == kWatchedSignals.end() ? SignalMeaning::kEnds : watched->meaning;
}

}  // namespace

SignalPipe::SignalPipe() {
  // pipe2 would set the flags at once, but not every POSIX system has it; nothing runs
  // another program before they are set.
  if (pipe(ends_.data()) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  for (const int end : ends_) {
    fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    fcntl(end, F_SETFD, fcntl(end, F_GETFD) | FD_CLOEXEC);
  }
  signalPipeInput = ends_[1];
  std::vector<int> watched;
  watched.reserve(kWatchedSignals.size());
  for (const WatchedSignal& row : kWatchedSignals) {
    watched.push_back(row.signal);
  }
  // Not constants: the C library keeps the first few real-time signals for itself.
  for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime) {
    watched.push_back(realTime);
  }
  // One call a signal, made under a full mask: a signal ignored by whoever started the
  // program (nohup, a background job) is put back to ignored before it can be caught,
  // and one that came meanwhile is then dropped as it would have been.
  sigset_t everything{};
  sigset_t mask{};
  sigfillset(&everything);
  sigprocmask(SIG_BLOCK, &everything, &mask);
  saved_.reserve(watched.size());
  for (const int signal : watched) {
    const struct sigaction& before = saved_.emplace_back(signal, catchSignal(signal)).second;
    if (before.sa_handler == SIG_IGN) {
      sigaction(signal, &before, nullptr);
    }
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

SignalPipe::~SignalPipe() {
  for (const auto& [signal, before] : saved_) {
    sigaction(signal, &before, nullptr);
  }
  signalPipeInput = -1;
  close(ends_[0]);
  close(ends_[1]);
}

std::vector<SignalEvent> SignalPipe::take() {
  std::vector<SignalEvent> signals;
  if (signalsPending == 0) {
    return signals;
  }
  // Cleared before the reads: a signal that comes meanwhile is read now or next time.
  signalsPending = 0;
  std::array<unsigned char, 64> bytes{};
  ssize_t count = 0;
  while ((count = read(ends_[0], bytes.data(), bytes.size())) > 0) {
    std::for_each_n(bytes.begin(), count, [&signals](unsigned char byte) {
      signals.push_back(SignalEvent{byte, meaningOf(byte)});
    });
  }
  return signals;
}

void SignalPipe::stopProcess() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGTSTP, &standard, nullptr);
  raise(SIGTSTP);
  std::ignore = catchSignal(SIGTSTP);
}

struct sigaction SignalPipe::catchSignal(int signal) {
  struct sigaction action {};
  action.sa_sigaction = noteSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a signal must end a wait in select().
  action.sa_flags = SA_SIGINFO;
  struct sigaction before {};
  sigaction(signal, &action, &before);
  return before;
}

// Only calls a signal handler may make: a fault's handler ends the process through it.
void raiseWithDefaultAction(int signal) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

}  // namespace console
