// The least a terminal could be sent to turn one screen into the next, worked out from
// the two screens' cells and the terminal's terminfo entry alone, so that it cannot be
// flattered by whatever the program happens to send: each cell's glyph, the shortest SGR
// for each change of pen (a reset and omitted parameters included), REP within a row, the
// erases (ECH, EL, ED) in the pen's background where the entry has bce, and the cheapest
// cursor move among the entry's (CUP with omitted parameters, VPA, CHA, the relative moves,
// CR, LF, BS, HT and the pending wrap of am and xenl). A dynamic programme over the cells
// in reading order, the pen, the line set in use, an erase in force and the cursor finds
// it; the bytes it finds are returned, so that an emulator can confirm they paint the
// same cells.
#pragma once

#include <vterm.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

// How the terminal takes glyphs: UTF-8, one byte a cell (a code page), or 7-bit bytes
// alone. Only the last two draw lines through the entry's line set.
enum class GlyphBytes { kUtf8, kOneByte, kSevenBit };

// What a terminal's entry offers, read with infocmp; `repeatShown` says whether the
// terminal has shown that it repeats (an entry may offer rep that a terminal lacks). A
// terminal the program takes for one of the PC-ANSI family (console::chooseFamily) is
// held to what ANSI.SYS understands, whatever its entry says: no ECH, CHA, VPA or ED,
// and SGR only 0, the attributes on and the eight colours.
struct TerminalTraits {
  GlyphBytes glyphs = GlyphBytes::kUtf8;
  bool repeat = false;
  bool eraseCharacters = false;   // ech
  bool eraseLine = false;         // el
  bool eraseDisplay = false;      // ed
  bool backColorErase = false;    // bce
  bool autoWrap = false;          // am
  bool wrapPending = false;       // xenl
  bool rowAddress = false;        // vpa as ECMA-48's VPA
  bool columnAddress = false;     // hpa as ECMA-48's CHA
  bool relativeMoves = false;     // cuu, cud, cuf, cub with a count
  bool upAsReverseIndex = false;  // cuu1 is ESC M
  bool backspace = false;         // cub1 is BS
  bool tabs = false;              // ht is HT, stops every eight columns
  bool omittedParameters = false;
  // SGR 22-27, 39 and 49; without them an attribute or a colour ends only by a reset.
  bool attributesOff = true;
  std::string lineSetGlyphs;  // the VT100 letters acsc maps (q for a horizontal line...)
  std::string toLineSet;      // smacs
  std::string fromLineSet;    // rmacs
};

[[nodiscard]] TerminalTraits traitsOf(const std::string& term, GlyphBytes glyphs, bool repeatShown);

inline constexpr int kBoundRows = 25;
inline constexpr int kBoundColumns = 80;

// A terminal's screen and state as an emulator shows them after a program's bytes.
struct TerminalState {
  std::array<VTermScreenCell, std::size_t{kBoundRows} * kBoundColumns> cells{};
  VTermScreenCell pen{};  // the attributes and colours in force
  int row = 1;
  int column = 1;
  bool cursorVisible = true;
  bool wrapPending = false;
  bool inLineSet = false;         // SO with G1 the line set, or G0 designated it
  bool secondSetIsLines = false;  // G1 designated the line set
};

[[nodiscard]] TerminalState stateAfter(std::string_view bytes, bool utf8);

// The bytes of the cheapest change from `before` to `after`'s cells and cursor place.
[[nodiscard]] std::string cheapestChange(const TerminalState& before, const TerminalState& after,
                                         const TerminalTraits& traits);

// True when the screens look the same: glyphs, colours and attributes as they show (a
// blank's foreground and boldness do not), and the cursor in the same place.
[[nodiscard]] bool looksTheSame(const TerminalState& a, const TerminalState& b);

// The bytes that switch terminal modes (DEC private modes, keypad): reported apart.
[[nodiscard]] std::size_t modeSwitchBytes(std::string_view bytes);

// The terminal probe that opens a program's output, a question rather than painting: CRs,
// glyphs and REPs up to its last question for the cursor's place (ESC [ 6 n); 0 where
// the output opens otherwise.
[[nodiscard]] std::size_t probeBytes(std::string_view bytes);

}  // namespace bench
