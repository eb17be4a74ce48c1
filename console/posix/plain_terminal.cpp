#include "console/program/plain_terminal.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <system_error>

#include "console/posix/descriptor_wait.h"
#include "console/posix/signal_pipe.h"
#include "console/posix/terminal_mode.h"

namespace console {

namespace {

// The bytes of one key press (an escape sequence, a multi-byte character) arrive
// together; what follows within this time still belongs to the key, and is read so
// that none of it is left over for the shell.
constexpr std::chrono::milliseconds kKeyBytesTime{25};
constexpr int kNoSignals = -1;

WaitOutcome waitRetrying(int signalFd, std::optional<std::chrono::milliseconds> timeout) {
  WaitOutcome outcome;
  do {
    outcome = waitForDescriptor(STDIN_FILENO, Readiness::kReadable, signalFd, timeout);
  } while (outcome.interrupted);
  return outcome;
}

// False at the end of the input or on a read error, so that a hang-up ends the wait.
bool readSome() {
  std::array<char, 64> bytes{};
  ssize_t got = 0;
  do {
    got = read(STDIN_FILENO, bytes.data(), bytes.size());
  } while (got < 0 && errno == EINTR);
  return got > 0;
}

// Acts on the signals that have come while the key is awaited; returns the ending one,
// if any. A stop hands the terminal back as it was found until the program continues.
std::optional<int> actOnSignals(SignalPipe& signals, TerminalMode& raw) {
  for (const SignalEvent& event : signals.take()) {
    switch (event.meaning) {
      case SignalMeaning::kStops:
        raw.restore();
        signals.stopProcess();
        raw.reapply();
        break;
      case SignalMeaning::kContinues:
        raw.reapply();
        break;
      case SignalMeaning::kResizes:
        break;
      case SignalMeaning::kEnds:
        return event.signal;
    }
  }
  return std::nullopt;
}

// Returns after a key, the end of the input, or with the signal that ends the program.
std::optional<int> readOneKey(SignalPipe& signals, TerminalMode& raw) {
  for (;;) {
    const WaitOutcome outcome = waitRetrying(signals.fd(), std::nullopt);
    if (outcome.failed) {
      return std::nullopt;
    }
    if (outcome.signalCame) {
      if (const std::optional<int> ending = actOnSignals(signals, raw)) {
        return ending;
      }
    }
    if (outcome.ready) {
      break;
    }
  }
  if (readSome()) {
    while (waitRetrying(kNoSignals, kKeyBytesTime).ready && readSome()) {
    }
  }
  return std::nullopt;
}

}  // namespace

bool standardStreamsAreTerminals() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

// An ending signal ends the program as usual, once the terminal and the signals'
// handling are as they were.
void awaitKeyWithoutEcho(std::string_view prompt) {
  std::optional<int> ending;
  try {
    SignalPipe signals;
    TerminalMode raw{STDIN_FILENO};
    std::cerr << prompt << std::flush;
    ending = readOneKey(signals, raw);
  } catch (const std::system_error&) {
    // A terminal whose mode cannot be set is not waited on: the report stands.
    std::cerr << prompt << std::flush;
  }
  if (ending) {
    raiseWithDefaultAction(*ending);
  }
}

}  // namespace console
