#include "console/report_charset.h"

#include <windows.h>

namespace console {

namespace {

constexpr UINT kPcCodePage = 437;

}  // namespace

// A console shows the report in its output code page, which the report is not allowed
// to change; a file or pipe takes UTF-8, as the host writes one.
Charset reportCharset(std::optional<Charset> requested) {
  if (requested) {
    return *requested;
  }
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) == 0) {
    return Charset::kUtf8;
  }
  switch (GetConsoleOutputCP()) {
    case CP_UTF8:
      return Charset::kUtf8;
    case kPcCodePage:
      return Charset::kCp437;
    default:
      return Charset::kAscii;
  }
}

}  // namespace console
