#include "console/plain_terminal.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <optional>
#include <system_error>

#include "console/posix/signal_pipe.h"
#include "console/posix/terminal_mode.h"

namespace console {

namespace {

// The bytes of one key press (an escape sequence, a multi-byte character) arrive
// together; what follows within this time still belongs to the key, and is read so
// that none of it is left over for the shell.
constexpr int kKeyBytesMilliseconds = 25;

int pollRetrying(std::array<pollfd, 2>& fds, nfds_t count, int timeout) {
  int ready = 0;
  do {
    ready = poll(fds.data(), count, timeout);
  } while (ready < 0 && errno == EINTR);
  return ready;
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
  for (const int signal : signals.take()) {
    switch (signal) {
      case SIGTSTP:
        raw.restore();
        signals.stopProcess();
        raw.reapply();
        break;
      case SIGCONT:
        raw.reapply();
        break;
      case SIGWINCH:
        break;
      default:
        return signal;
    }
  }
  return std::nullopt;
}

// Returns after a key, the end of the input, or with the signal that ends the program.
std::optional<int> readOneKey(SignalPipe& signals, TerminalMode& raw) {
  std::array<pollfd, 2> fds{pollfd{STDIN_FILENO, POLLIN, 0}, pollfd{signals.fd(), POLLIN, 0}};
  for (;;) {
    if (pollRetrying(fds, 2, -1) <= 0) {
      return std::nullopt;
    }
    if ((fds[1].revents & POLLIN) != 0) {
      if (const std::optional<int> ending = actOnSignals(signals, raw)) {
        return ending;
      }
    }
    if (fds[0].revents != 0) {
      break;
    }
  }
  if (readSome()) {
    while (pollRetrying(fds, 1, kKeyBytesMilliseconds) > 0 && readSome()) {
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
    raise(*ending);
  }
}

}  // namespace console
