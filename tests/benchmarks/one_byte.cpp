// The benchmarks' floor for start-up: a statically linked program that writes one byte
// and waits to be ended, so that what starting any program costs can be taken off.
#include <unistd.h>

int main() {
  if (write(STDOUT_FILENO, "x", 1) != 1) {
    return 1;
  }
  pause();
  return 0;
}
