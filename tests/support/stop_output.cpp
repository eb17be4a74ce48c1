// Starts a program with its terminal's output suspended, as a terminal that has
// stopped reading holds it back: every write to the terminal waits until it resumes.
//   stop_output PROGRAM [ARGUMENT...]
#include <termios.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2 || tcflow(STDOUT_FILENO, TCOOFF) != 0) {
    std::perror("stop_output");
    return 2;
  }
  execv(argv[1], argv + 1);
  std::perror("stop_output");
  return 2;
}
