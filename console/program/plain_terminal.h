// The standard streams of a program that has no console screen, as far as its
// failure report needs them. Each host implements these.
#pragma once

#include <string_view>

namespace console {

// True when standard input and standard output are both a terminal.
[[nodiscard]] bool standardStreamsAreTerminals();

// Shows the prompt on standard error once keys are read without echo (so that a key
// typed as soon as it shows is the key), then waits for one key press and returns. A hang-up,
// the end of the input or an ending signal ends the wait too; the signal then ends
// the program as usual once the terminal is restored.
void awaitKeyWithoutEcho(std::string_view prompt);

}  // namespace console
