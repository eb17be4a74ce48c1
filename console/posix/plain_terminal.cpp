#include "console/plain_terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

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

// Returns after a key, the end of the input, or one of the signals that end a
// program, which signals reports by becoming readable.
void readOneKey(int signals) {
  std::array<pollfd, 2> fds{pollfd{STDIN_FILENO, POLLIN, 0}, pollfd{signals, POLLIN, 0}};
  if (pollRetrying(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN) != 0 || !readSome()) {
    return;
  }
  while (pollRetrying(fds, 1, kKeyBytesMilliseconds) > 0 && readSome()) {
  }
}

}  // namespace

bool standardStreamsAreTerminals() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

// The ending signals are held back while the terminal is raw and delivered once it
// is restored, so that they end the program as usual without leaving it raw.
void awaitKeyWithoutEcho() {
  sigset_t endings;
  sigemptyset(&endings);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    sigaddset(&endings, signal);
  }
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &endings, &previous);
  const int signals = signalfd(-1, &endings, SFD_CLOEXEC);
  try {
    const TerminalMode raw{STDIN_FILENO};
    readOneKey(signals);
  } catch (const std::system_error&) {
    // A terminal whose mode cannot be set is not waited on: the report stands.
  }
  if (signals >= 0) {
    close(signals);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace console
