// What a program does first, before it opens anything: standard input, output and
// error that were closed when it was started become /dev/null, so that no descriptor
// the program opens later (the signal pipe, a file) can take their place; a closed
// input then reads as an ended one.
#pragma once

namespace console {

void openClosedStandardFiles() noexcept;

}  // namespace console
