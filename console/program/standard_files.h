// What a program does first, before it opens anything: standard input, output and
// error that were closed when it was started become /dev/null, so that no descriptor
// the program opens later (the signal pipe, a file) can take their place; a closed
// input then reads as an ended one.
#pragma once

namespace console {

void openClosedStandardFiles() noexcept;

// A write beyond the file-size limit fails like a full disk and is reported, instead
// of the signal (SIGXFSZ, where the system has one) killing the program with its
// temporary file left behind.
void letOversizedWritesFail() noexcept;

// Text written to standard output and error is UTF-8. Where one of them is a Windows
// console, it is written there as UTF-16, so that every character (a file's name above
// all) shows as it is, whatever the console's code page. Elsewhere the bytes go as they
// are.
void letConsolesShowUtf8() noexcept;

}  // namespace console
