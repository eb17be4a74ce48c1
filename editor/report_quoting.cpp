#include "editor/report_quoting.h"

#include "console/cp437.h"

namespace editor {

namespace {

constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstHighByte = 0x80;

bool isControl(unsigned char byte) {
  return byte < ' ' || byte == kDelete;
}

// Whatever comes out as \x..: the bytes a backslash before them must be told from.
bool showsAsHex(unsigned char byte, console::Charset charset) {
  return isControl(byte) || (charset == console::Charset::kAscii && byte >= kFirstHighByte);
}

void appendHex(std::string& out, unsigned char byte) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

// The escaping of every shown text; bytes beyond ASCII count as shown in hexadecimal so
// that the backslashes come out the same whatever the report's character set.
std::string escaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (isControl(byte)) {
      appendHex(out, byte);
      continue;
    }
    out += static_cast<char>(byte);
    if (byte == '\\' && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next == 'x' || next == '\\' || isControl(next) || next >= kFirstHighByte) {
        out += '\\';
      }
    }
  }
  return out;
}

}  // namespace

std::string quotedValue(std::string_view value) {
  return "\"" + escaped(value) + "\"";
}

std::string reportText(std::string_view cp437, console::Charset charset) {
  std::string out;
  for (const char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    if (showsAsHex(byte, charset)) {
      appendHex(out, byte);
    } else if (charset == console::Charset::kUtf8 && byte >= kFirstHighByte) {
      console::appendUtf8(out, console::cp437ToUnicode(byte));
    } else {
      out += c;
    }
  }
  return out;
}

std::string shownFileName(std::string_view name) {
  return escaped(name);
}

}  // namespace editor
