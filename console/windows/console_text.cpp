// Standard output and error into a console as UTF-16 (WriteConsoleW). Bytes written to
// a console handle are read in the console's code page (437, or the ANSI one), where
// most characters of a name have no place.
#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "console/program/standard_files.h"
#include "console/windows/wide_text.h"

namespace console {

namespace {

// Line ends as the C runtime's text streams write them into files and pipes.
std::u16string withCrLf(const std::u16string& text) {
  std::u16string out;
  for (const char16_t c : text) {
    if (c == u'\n') {
      out += u'\r';
    }
    out += c;
  }
  return out;
}

// Unbuffered but for a character cut between two writes, which waits for the rest.
class ConsoleTextBuffer final : public std::streambuf {
 public:
  explicit ConsoleTextBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    pending_.append(bytes, static_cast<std::size_t>(count));
    const std::size_t whole = pending_.size() - windows::unfinishedUtf8Tail(pending_);
    const std::u16string text =
        withCrLf(windows::utf16FromUtf8(std::string_view(pending_).substr(0, whole)));
    pending_.erase(0, whole);
    for (std::size_t sent = 0; sent < text.size();) {
      DWORD written = 0;
      if (WriteConsoleW(console_, text.data() + sent, static_cast<DWORD>(text.size() - sent),
                        &written, nullptr) == 0 ||
          written == 0) {
        return 0;
      }
      sent += written;
    }
    return count;
  }

 private:
  HANDLE console_;
  std::string pending_;
};

void showUtf8On(DWORD standard, std::ostream& stream) {
  HANDLE handle = GetStdHandle(standard);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) == 0) {
    return;
  }
  // Never destroyed: the streams may be written to until the very end of the program.
  stream.flush();
  stream.rdbuf(new ConsoleTextBuffer(handle));
}

}  // namespace

void letConsolesShowUtf8() noexcept {
  showUtf8On(STD_OUTPUT_HANDLE, std::cout);
  showUtf8On(STD_ERROR_HANDLE, std::cerr);
}

}  // namespace console
