// The standard streams of a program that has no console screen, as far as its
// failure report needs them. Each host implements these.
#pragma once

namespace console {

// True when standard input and standard output are both a terminal.
[[nodiscard]] bool standardStreamsAreTerminals();

// Waits for one key press on standard input without echo, then returns. A hang-up,
// the end of the input or an ending signal ends the wait too; the signal then ends
// the program as usual once the terminal is restored.
void awaitKeyWithoutEcho();

}  // namespace console
