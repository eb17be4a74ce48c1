// Every character set the console meets at a terminal, one row each: its name on the
// command line, the locale codesets that choose it, how the bytes a terminal sends
// beyond ASCII are read, and how the screen's glyphs are written. The profile, the
// option's choices, the decoder, the renderer and the reports' quoting all read this
// table; a new character set is a new row (and, for a new way of reading or writing, a new case
// where the compiler asks for one).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "console/base/joined_names.h"
#include "console/base/output_modes.h"

namespace console {

// How the bytes a terminal sends beyond ASCII are read.
enum class InputEncoding {
  kUtf8,
  kCp437,   // each byte is its code page 437 code
  kLatin1,  // each byte is its Latin-1 character, kept where code page 437 has it
};

// How the screen's code page 437 glyphs are written. A report has no stand-ins: a glyph
// that would be one is shown there as its byte in hexadecimal.
enum class GlyphEncoding {
  kUtf8,
  kCp437,   // the screen's own bytes
  kLatin1,  // Latin-1 bytes for the glyphs Latin-1 has, the rest as kAscii
  kAscii,   // 7-bit stand-ins, box lines through the DEC set where terminfo offers it
};

struct CharsetRow {
  Charset charset;
  std::string_view name;
  // Locale codesets in lower case without '-' and '_' ("UTF-8" is "utf8").
  std::array<std::string_view, 3> codesets;
  InputEncoding input;
  GlyphEncoding glyphs;
};

// The option lists them in this order. ASCII is what every other codeset gets: most
// terminals that are neither UTF-8 nor code page 437 send Latin-1 beyond it.
inline constexpr std::array kCharsetRows = {
    CharsetRow{.charset = Charset::kUtf8,
               .name = "utf8",
               .codesets = {"utf8"},
               .input = InputEncoding::kUtf8,
               .glyphs = GlyphEncoding::kUtf8},
    CharsetRow{.charset = Charset::kCp437,
               .name = "cp437",
               .codesets = {"ibm437", "cp437", "437"},
               .input = InputEncoding::kCp437,
               .glyphs = GlyphEncoding::kCp437},
    CharsetRow{.charset = Charset::kLatin1,
               .name = "latin1",
               .codesets = {"iso88591", "latin1"},
               .input = InputEncoding::kLatin1,
               .glyphs = GlyphEncoding::kLatin1},
    CharsetRow{.charset = Charset::kAscii,
               .name = "ascii",
               .codesets = {},
               .input = InputEncoding::kLatin1,
               .glyphs = GlyphEncoding::kAscii},
};

// The row of a charset; every Charset has one.
[[nodiscard]] const CharsetRow& charsetRow(Charset charset);
// The charset of an option's value; nullopt for any other text.
[[nodiscard]] std::optional<Charset> charsetNamed(std::string_view name);
// The charset a locale's codeset chooses (any spelling of it): kAscii for a codeset
// no row names.
[[nodiscard]] Charset charsetOfCodeset(std::string_view codeset);

// The option's choices as the command-line table shows them: "utf8|cp437|...".
inline constexpr std::string_view kCharsetChoices = kJoinedNames<kCharsetRows>;

}  // namespace console
