// Starts a program with its terminal's output suspended, as a terminal that has
// stopped reading holds it back: every write to the terminal waits until it resumes.
//   stop_output PROGRAM [ARGUMENT...]
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/target_emulator.h"

int main(int argc, char** argv) {
  if (argc < 2 || tcflow(STDOUT_FILENO, TCOOFF) != 0) {
    std::perror("stop_output");
    return 2;
  }
  execv(argv[1], argv + 1);
  if (errno == ENOEXEC && !testing_support::kTargetEmulator.empty()) {
    std::string emulator(testing_support::kTargetEmulator);
    std::vector<char*> emulated{emulator.data()};
    emulated.insert(emulated.end(), argv + 1, argv + argc + 1);
    execv(emulated[0], emulated.data());
  }
  std::perror("stop_output");
  return 2;
}
