// The console's character set: code page 437, with codes 1-31 and 127 as their
// PC glyphs, and its mapping to and from Unicode for the host terminal.
#pragma once

#include <optional>
#include <string>

namespace console {

// The glyph the console shows for a code; code 0 shows as a blank.
char32_t cp437ToUnicode(unsigned char code);

// The code of a printable character, if code page 437 has one. Control characters
// have none: their bytes are keys, not glyphs.
std::optional<unsigned char> unicodeToCp437(char32_t c);

// Appends c encoded as UTF-8; a value that is no Unicode scalar value appends
// U+FFFD REPLACEMENT CHARACTER.
void appendUtf8(std::string& out, char32_t c);

}  // namespace console
