#include "editor/report_quoting.h"

#include "console/base/charset.h"
#include "console/base/cp437.h"

namespace editor {

namespace {

constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstHighByte = 0x80;

bool isControl(unsigned char byte) {
  return byte < ' ' || byte == kDelete;
}

constexpr char32_t kLastLatin1 = 0xFF;

// Whatever comes out as \x..: the bytes a backslash before them must be told from. A
// report's glyphs beyond ASCII are written as its charset's row says, except that where
// the screen would draw an ASCII stand-in, a report shows the byte itself in hexadecimal.
bool showsAsHex(unsigned char byte, console::GlyphEncoding glyphs) {
  if (isControl(byte)) {
    return true;
  }
  if (byte < kFirstHighByte) {
    return false;
  }
  switch (glyphs) {
    case console::GlyphEncoding::kUtf8:
    case console::GlyphEncoding::kCp437:
      return false;
    case console::GlyphEncoding::kLatin1:
      return console::cp437ToUnicode(byte) > kLastLatin1;
    case console::GlyphEncoding::kAscii:
      break;
  }
  return true;
}

void appendHex(std::string& out, unsigned char byte) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

// A byte that is not shown in hexadecimal, as the report's glyph encoding writes it.
void appendGlyph(std::string& out, unsigned char byte, console::GlyphEncoding glyphs) {
  if (byte < kFirstHighByte || glyphs == console::GlyphEncoding::kCp437) {
    out += static_cast<char>(byte);
  } else if (glyphs == console::GlyphEncoding::kUtf8) {
    console::appendUtf8(out, console::cp437ToUnicode(byte));
  } else {
    out += static_cast<char>(console::cp437ToUnicode(byte));
  }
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
  const console::GlyphEncoding glyphs = console::charsetRow(charset).glyphs;
  std::string out;
  for (const char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    if (showsAsHex(byte, glyphs)) {
      appendHex(out, byte);
    } else {
      appendGlyph(out, byte, glyphs);
    }
  }
  return out;
}

std::string shownFileName(std::string_view name) {
  return escaped(name);
}

}  // namespace editor
