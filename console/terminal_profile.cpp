/*
 * Turns the operator's requests, the locale variables and the terminal's entry into one
 * TerminalProfile. chooseProfile() hands each field to its own choose function; none of them keeps
 * state, so they can be called alone and in any order. An explicit request for charset or colours
 * ends that choice at once. Without a terminfo entry the answers are those of a plain ANSI
 * terminal, but the byte-saving abilities stay off. The small helpers in the unnamed namespace
 * return views into their arguments, which must outlive the result.
 */
#include "console/terminal_profile.h"

#include <algorithm>
#include <array>
#include <utility>

#include "console/charset.h"

namespace console {

namespace {

constexpr int kCubeColors = 256;
// What glibc names the C locale's codeset.
constexpr std::string_view kCLocaleCodeset = "ANSI_X3.4-1968";
constexpr int kSixteenColors = 16;

// language_territory.codeset@modifier: the codeset part, empty when there is none
// (C, POSIX, en_US).
std::string_view codesetOfName(std::string_view name) {
  // For de_DE.UTF-8@euro the rest after the dot is UTF-8@euro, cut at the @ to UTF-8. Without a
  // modifier find() gives npos, and substr() then keeps the whole rest.
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    return {};
  }
  const std::string_view rest = name.substr(dot + 1);
  return rest.substr(0, rest.find('@'));
}

// The variable that names the character type's locale, as setlocale() picks it.
std::string_view effectiveLocaleName(const LocaleSettings& locale) {
  for (const auto* variable : {&locale.lcAll, &locale.lcCtype, &locale.lang}) {
    // A variable that is set but empty counts as unset, so LC_ALL= falls through to LC_CTYPE.
    if (*variable && !(*variable)->empty()) {
      return **variable;
    }
  }
  return "C";
}

bool startsWith(const std::optional<std::string>& text, std::string_view prefix) {
  // substr() clamps to the text's length, so a text shorter than the prefix simply compares
  // unequal; nullopt is false.
  return text && std::string_view(*text).substr(0, prefix.size()) == prefix;
}

// GNU screen drops 24-bit SGR; tmux within it takes them itself.
bool screenOutsideTmux(const TerminalSettings& terminal) {
  return startsWith(terminal.term, "screen") && !terminal.insideTmux;
}

bool colorTermSaysTruecolor(const TerminalSettings& terminal) {
  return terminal.colorTerm &&
         (*terminal.colorTerm == "truecolor" || *terminal.colorTerm == "24bit");
}

// The forms of the capabilities that the renderer sends, in terminfo's notation.
constexpr std::string_view kRepeatForm = "%p1%c\x1b[%p2%{1}%-%db";
constexpr std::string_view kEraseCharactersForm = "\x1b[%p1%dX";
// terminfo counts columns and rows from 0 and the sequences count from 1: %i adds the one, so
// column 0 is sent as 1.
constexpr std::string_view kColumnAddressForm = "\x1b[%i%p1%dG";
constexpr std::string_view kRowAddressForm = "\x1b[%i%p1%dd";
constexpr std::string_view kShiftOut = "\x0e";
constexpr std::string_view kShiftIn = "\x0f";
constexpr std::string_view kDesignateLinesAsG1 = "\x1b)0";

// The VT100 symbols the renderer draws with: the checkerboard and the box lines.
constexpr std::string_view kLineSymbols = "ajklmnqtuvwx";

bool offersSymbol(std::string_view pairs, char symbol) {
  // Steps by whole pairs, so that the second character of a pair is never taken for a symbol: in
  // "qx" there is a q but no x. The first pair for the symbol decides, and a lone last character
  // is ignored.
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == symbol) {
      // Only a symbol that stands for itself will do, since "qq" lets the VT100 letter be sent
      // unchanged while "q-" would need a translation.
      return pairs[i + 1] == symbol;
    }
  }
  return false;
}

template <typename Value, std::size_t N>
std::optional<Value> lookUp(const std::array<std::pair<std::string_view, Value>, N>& names,
                            std::string_view text) {
  const auto* match = std::find_if(names.begin(), names.end(),
                                   [&](const auto& entry) { return entry.first == text; });
  return match == names.end() ? std::nullopt : std::optional<Value>(match->second);
}

}  // namespace

TerminalProfile chooseProfile(const TerminalRequests& requests, const LocaleSettings& locale,
                              const TerminalSettings& terminal) {
  return TerminalProfile{chooseCharset(requests.charset, locale),
                         chooseColors(requests.colors, terminal), chooseBackColorErase(terminal),
                         chooseLineDrawing(terminal), chooseAbilities(terminal)};
}

Charset chooseCharset(std::optional<Charset> requested, const LocaleSettings& locale) {
  if (requested) {
    return *requested;
  }
  const std::string_view named = codesetOfName(effectiveLocaleName(locale));
  // A static C library "loads" any locale as the C locale: its codeset then says
  // nothing about a name that asks for another.
  const bool loaded =
      locale.loadedCodeset && !(*locale.loadedCodeset == kCLocaleCodeset && !named.empty() &&
                                charsetOfCodeset(named) != Charset::kAscii);
  // With LANG=de_DE.UTF-8 and the C locale's codeset reported, the name wins and UTF-8 is looked
  // up. With LANG=en_US there is no codeset in the name, so whatever was reported is used.
  return charsetOfCodeset(loaded ? *locale.loadedCodeset : named);
}

ColorMode chooseColors(std::optional<ColorMode> requested, const TerminalSettings& terminal) {
  if (requested) {
    return *requested;
  }
  const std::optional<TerminfoEntry>& entry = terminal.terminfo;
  // False without an entry, so COLORTERM alone can then give 24-bit colour. An entry that says 8
  // or 16 colours overrules COLORTERM, but not its own directColor flag.
  const bool fewerThanCube = entry && entry->colors < kCubeColors;
  if ((colorTermSaysTruecolor(terminal) && !screenOutsideTmux(terminal) && !fewerThanCube) ||
      (entry && entry->directColor)) {
    return ColorMode::k24Bit;
  }
  if (!entry) {
    return ColorMode::k16;
  }
  if (entry->colors >= kCubeColors) {
    return ColorMode::k256;
  }
  // An entry with 88 colours gets the 16-colour mode, one with 8 the 8-colour mode.
  return entry->colors >= kSixteenColors ? ColorMode::k16 : ColorMode::k8;
}

bool chooseBackColorErase(const TerminalSettings& terminal) {
  return !terminal.terminfo || terminal.terminfo->backColorErase;
}

LineDrawing chooseLineDrawing(const TerminalSettings& terminal) {
  if (!terminal.terminfo) {
    return LineDrawing::kDecGraphics;
  }
  const std::string_view pairs = terminal.terminfo->alternateCharacters;
  // All twelve symbols or none: one missing corner turns the whole drawing to ASCII, so that a box
  // never mixes two styles.
  const bool all = std::all_of(kLineSymbols.begin(), kLineSymbols.end(),
                               [&](char symbol) { return offersSymbol(pairs, symbol); });
  return all ? LineDrawing::kDecGraphics : LineDrawing::kAsciiLines;
}

TerminalAbilities chooseAbilities(const TerminalSettings& terminal) {
  if (!terminal.terminfo) {
    return {};
  }
  const TerminfoEntry& entry = *terminal.terminfo;
  // The strings are compared whole, so an absent (empty) capability or one with another spelling
  // turns the ability off. Column and row addressing count only together, as do the two margin
  // flags. The line set is accepted either when shift out and shift in switch it, or when the
  // entry's enabling string designates it as G1 somewhere within.
  return TerminalAbilities{
      .repeat = entry.repeat == kRepeatForm,
      .eraseCharacters = entry.eraseCharacters == kEraseCharactersForm,
      .autoWrap = entry.autoMargins && entry.wrapsAfterLastColumn,
      .columnAndRowAddress =
          entry.columnAddress == kColumnAddressForm && entry.rowAddress == kRowAddressForm,
      .shiftedLineSet = (entry.enterLineSet == kShiftOut && entry.exitLineSet == kShiftIn) ||
                        entry.enableLineSet.find(kDesignateLinesAsG1) != std::string::npos,
  };
}

bool cannotAddressCursor(const TerminalSettings& terminal) {
  // Without an entry the answer is false, in keeping with the ANSI terminal that is assumed then.
  return terminal.terminfo && !terminal.terminfo->cursorAddressing;
}

std::optional<Charset> parseCharset(std::string_view text) {
  return charsetNamed(text);
}

std::optional<ColorMode> parseColorMode(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, ColorMode>, 4> kNames = {{
      {"8", ColorMode::k8},
      {"16", ColorMode::k16},
      {"256", ColorMode::k256},
      {"24bit", ColorMode::k24Bit},
  }};
  // The match is exact, case included: 24BIT or an empty text gives nullopt.
  return lookUp(kNames, text);
}

}  // namespace console
