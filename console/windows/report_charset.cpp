#include "console/program/report_charset.h"

#include <windows.h>

#include "console/windows/stream_defaults.h"

namespace console {

// Text for a console goes to it as UTF-16 from UTF-8 (console_text.cpp), whatever its
// code page; a file or pipe takes the bytes of the character set asked for, UTF-8 unless
// asked otherwise, as the host writes one.
Charset reportCharset(std::optional<Charset> requested) {
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0) {
    return Charset::kUtf8;
  }
  return requested.value_or(kStreamCharset);
}

}  // namespace console
