#include "editor/report_quoting.h"

#include <algorithm>

#include "console/base/charset.h"
#include "console/base/cp437.h"
#include "console/base/utf8.h"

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

// Whether a backslash before this text would read as the start of a shown byte (\xHH).
// Bytes beyond ASCII count as shown in hexadecimal, so that the backslashes come out the
// same whatever the report's charset.
bool followsAsShownByte(std::string_view rest) {
  if (rest.empty()) {
    return false;
  }
  const auto next = static_cast<unsigned char>(rest.front());
  return next == 'x' || isControl(next) || next >= kFirstHighByte;
}

// The escaping of every shown text: lengthOfShown gives how many bytes at the start of
// its text make one character shown as it is, 0 for a byte shown in hexadecimal. A run
// of backslashes is doubled only before what would read as a shown byte; anywhere else
// (a directory's "C:\INV\", a Windows name "\\?\Z:\...") it stays as typed.
template <typename LengthOfShown>
std::string escaped(std::string_view text, LengthOfShown lengthOfShown) {
  std::string out;
  while (!text.empty()) {
    if (text.front() == '\\') {
      const std::size_t run = std::min(text.find_first_not_of('\\'), text.size());
      out.append(run * (followsAsShownByte(text.substr(run)) ? 2 : 1), '\\');
      text.remove_prefix(run);
      continue;
    }
    const std::size_t length = lengthOfShown(text);
    if (length == 0) {
      appendHex(out, static_cast<unsigned char>(text.front()));
      text.remove_prefix(1);
      continue;
    }
    out += text.substr(0, length);
    text.remove_prefix(length);
  }
  return out;
}

// A value's bytes beyond ASCII are code page 437, converted by reportText.
std::size_t lengthOfShownValueByte(std::string_view text) {
  return isControl(static_cast<unsigned char>(text.front())) ? 0 : 1;
}

// C1 controls (U+0080-U+009F) act on a terminal as the C0 ones do.
bool isC1Control(char32_t character) {
  constexpr char32_t kFirstC1 = 0x80;
  constexpr char32_t kLastC1 = 0x9F;
  return character >= kFirstC1 && character <= kLastC1;
}

// A name's bytes beyond ASCII are the system's, taken to be the report's charset, as a
// terminal shows the names the system lists: kept where they are a character of it
// other than a control, else shown in hexadecimal. Code page 437 has a glyph for every
// byte, as on the screen; Latin-1's 0x80-0x9F are its C1 controls.
std::size_t lengthOfShownNameCharacter(std::string_view text, console::GlyphEncoding glyphs) {
  const auto byte = static_cast<unsigned char>(text.front());
  if (byte < kFirstHighByte) {
    return isControl(byte) ? 0 : 1;
  }
  switch (glyphs) {
    case console::GlyphEncoding::kUtf8: {
      const console::Utf8Step step = console::decodeUtf8(text);
      return step.character && !isC1Control(*step.character) ? step.length : 0;
    }
    case console::GlyphEncoding::kCp437:
      return 1;
    case console::GlyphEncoding::kLatin1:
      return isC1Control(byte) ? 0 : 1;
    case console::GlyphEncoding::kAscii:
      break;
  }
  return 0;
}

}  // namespace

std::string quotedValue(std::string_view value) {
  return "\"" + escaped(value, lengthOfShownValueByte) + "\"";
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

std::string shownFileName(std::string_view name, console::Charset charset) {
  const console::GlyphEncoding glyphs = console::charsetRow(charset).glyphs;
  return escaped(
      name, [glyphs](std::string_view text) { return lengthOfShownNameCharacter(text, glyphs); });
}

}  // namespace editor
