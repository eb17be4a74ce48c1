#include "console/program/standard_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace console {

void openClosedStandardFiles() noexcept {
  for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(standard, F_GETFD) >= 0 || errno != EBADF) {
      continue;
    }
    // open() takes the lowest free descriptor, which is this one.
    const int opened = open("/dev/null", standard == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != standard) {
      dup2(opened, standard);
      close(opened);
    }
  }
}

void letOversizedWritesFail() noexcept {
  std::signal(SIGXFSZ, SIG_IGN);
}

// A terminal takes the bytes as they are.
void letConsolesShowUtf8() noexcept {}

}  // namespace console
