/*
 * Chooses how to drive a terminal from the operator's requests, the locale and the terminal's
 * terminfo entry, and gathers the choices into one profile. The terminal's family is settled
 * first, because it overrides or limits several of the other choices. A charset or colour mode the
 * operator names wins over anything detected. Without a terminfo entry the terminal is taken for
 * PC-ANSI and gets fixed assumptions in place of the entry's answers. The choices depend only on
 * their arguments, so they can be made again at any time.
 */
#include "console/terminal/terminal_profile.h"

#include <algorithm>
#include <array>
#include <utility>

#include "console/base/charset.h"
#include "console/input/terminfo_keys.h"
#include "console/render/abilities.h"

namespace console {

namespace {

constexpr int kCubeColors = 256;
// What glibc names the C locale's codeset.
constexpr std::string_view kCLocaleCodeset = "ANSI_X3.4-1968";
constexpr int kSixteenColors = 16;
constexpr int kEightColors = 8;

// The terminals whose terminfo entries say 8 colours where the emulators show 256.
constexpr std::array<std::string_view, 6> kUnderstatingFamilies = {"xterm",  "screen", "tmux",
                                                                   "mlterm", "putty",  "rxvt"};
// Parts of an entry's name that say something of its colours.
constexpr std::array<std::string_view, 3> kColorWords = {"color", "mono", "-m"};
// GNU screen and tmux may name the terminal they run in after a dot.
constexpr std::array<std::string_view, 2> kMultiplexers = {"screen", "tmux"};

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

template <std::size_t N>
bool isOneOf(std::string_view text, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), text) != names.end();
}

// language_territory.codeset@modifier: the codeset part, empty when there is none
// (C, POSIX, en_US).
std::string_view codesetOfName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    return {};
  }
  // For de_DE.ISO-8859-15@euro this leaves ISO-8859-15@euro, and the next line cuts the modifier;
  // without an '@' find gives npos and the whole rest is kept.
  const std::string_view rest = name.substr(dot + 1);
  return rest.substr(0, rest.find('@'));
}

// The variable that names the character type's locale, as setlocale() picks it.
std::string_view effectiveLocaleName(const LocaleSettings& locale) {
  // The order is the precedence, and a variable that is set but empty counts as unset, so the next
  // one is asked.
  for (const auto* variable : {&locale.lcAll, &locale.lcCtype, &locale.lang}) {
    if (*variable && !(*variable)->empty()) {
      return **variable;
    }
  }
  return "C";
}

bool startsWith(const std::optional<std::string>& text, std::string_view prefix) {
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

// The names of the PC-ANSI family: whole, then those that start a family of entries.
constexpr std::array<std::string_view, 3> kPcAnsiNames = {"ansi", "ansi-bbs", "syncterm"};
constexpr std::array<std::string_view, 3> kPcAnsiPrefixes = {"pcansi", "ansi.sys", "scoansi"};

// The VT100 symbols the renderer draws with: the checkerboard and the box lines.
constexpr std::string_view kLineSymbols = "ajklmnqtuvwx";

// The pairs hold a VT100 symbol and then the character the terminal wants for it. Only a symbol
// that stands for itself counts, as in qq, because the renderer draws with the VT100 symbols. The
// first pair for a symbol decides, and an odd character at the end is ignored.
bool offersSymbol(std::string_view pairs, char symbol) {
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == symbol) {
      return pairs[i + 1] == symbol;
    }
  }
  return false;
}

}  // namespace

TerminalProfile chooseProfile(const TerminalRequests& requests, const LocaleSettings& locale,
                              const TerminalSettings& terminal) {
  const TerminalFamily family = chooseFamily(terminal);
  const bool pcAnsi = family == TerminalFamily::kPcAnsi;
  // A BBS client without a locale that says otherwise shows code page 437, eight colours
  // and the PC's own line glyphs.
  const Charset charset = !requests.charset && pcAnsi && localeNamesNoCharset(locale)
                              ? Charset::kCp437
                              : chooseCharset(requests.charset, locale);
  const ColorMode colors = chooseColors(requests.colors, terminal);
  // Detected colours are held to eight for a PC-ANSI terminal, so the 16 chosen where there is no
  // entry become 8, while a requested mode passes unchanged. The comparison needs ColorMode's
  // values to rise with the number of colours. The family also overrides the entry's line symbols.
  return TerminalProfile{
      .charset = charset,
      .colors = !requests.colors && pcAnsi && colors > ColorMode::k8 ? ColorMode::k8 : colors,
      .backColorErase = chooseBackColorErase(terminal),
      .lines = pcAnsi ? LineDrawing::kAsciiLines : chooseLineDrawing(terminal),
      .keys = terminal.terminfo
                  ? settleSharedSequences(terminal.terminfo->keys, terminal.eraseCharacter)
                  : TerminalKeys{},
      .modes = chooseModes(requests, terminal),
      .abilities = chooseAbilities(terminal),
      .family = family,
  };
}

// Both sources must be silent: en_US names no codeset, but a loaded one other than the C locale's
// still counts as a charset named. With nothing loaded, the name alone decides.
bool localeNamesNoCharset(const LocaleSettings& locale) {
  return codesetOfName(effectiveLocaleName(locale)).empty() &&
         (!locale.loadedCodeset || *locale.loadedCodeset == kCLocaleCodeset);
}

TerminalFamily chooseFamily(const TerminalSettings& terminal) {
  if (!terminal.terminfo) {
    return TerminalFamily::kPcAnsi;
  }
  // An entry without a TERM name gives an empty string, which matches no name or prefix and so
  // falls to the xterm family, as does every entry not listed.
  const std::string term = terminal.term.value_or("");
  const bool named =
      isOneOf(term, kPcAnsiNames) ||
      std::any_of(kPcAnsiPrefixes.begin(), kPcAnsiPrefixes.end(),
                  [&](std::string_view prefix) { return term.substr(0, prefix.size()) == prefix; });
  return named ? TerminalFamily::kPcAnsi : TerminalFamily::kXterm;
}

// Having the capability is not enough: its string must also match the form in the row, or the
// sequence counts as not offered.
bool entryOffers(const TerminfoEntry& entry, Sequence sequence) {
  const SequenceRow& row = sequenceRow(sequence);
  const auto found = entry.strings.find(row.capability);
  return found != entry.strings.end() && formMatches(row, found->second);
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
  // With the C codeset loaded, de_DE.UTF-8 is judged by its own UTF-8, while plain C, which names
  // nothing, is judged by the loaded codeset.
  return charsetOfCodeset(loaded ? *locale.loadedCodeset : named);
}

ColorMode chooseColors(std::optional<ColorMode> requested, const TerminalSettings& terminal) {
  if (requested) {
    return *requested;
  }
  const std::optional<TerminfoEntry>& entry = terminal.terminfo;
  // Tested before COLORTERM and direct colour, so neither can bring colour back once it is refused
  // or the entry has none.
  if (terminal.noColor || (entry && entry->colors <= 0)) {
    return ColorMode::kMono;
  }
  // An entry with fewer than 256 colours outweighs COLORTERM; with no entry there is nothing to
  // contradict it. An entry's own direct colour needs no word from COLORTERM.
  const bool fewerThanCube = entry && entry->colors < kCubeColors;
  if ((colorTermSaysTruecolor(terminal) && !screenOutsideTmux(terminal) && !fewerThanCube) ||
      (entry && entry->directColor)) {
    return ColorMode::k24Bit;
  }
  if (!entry) {
    return ColorMode::k16;
  }
  // Only an entry of exactly 8 colours can be raised to 256 by its name: xterm with 8 gets 256,
  // xterm with 16 stays at 16. Counts between the modes round down, so 88 gives 16 colours.
  if (entry->colors >= kCubeColors ||
      (entry->colors == kEightColors && terminal.term && understatesColors(*terminal.term))) {
    return ColorMode::k256;
  }
  return entry->colors >= kSixteenColors ? ColorMode::k16 : ColorMode::k8;
}

// After a multiplexer's dot the inner terminal's name decides, so screen.xterm is judged as xterm.
// Each such step shortens the name, so the recursion ends. A suffix that speaks of colours means
// the entry's count is believed: xterm understates, xterm-color does not.
bool understatesColors(std::string_view term) {
  const std::size_t dot = term.find('.');
  if (dot != std::string_view::npos && isOneOf(term.substr(0, dot), kMultiplexers)) {
    return understatesColors(term.substr(dot + 1));
  }
  const std::string_view family = term.substr(0, term.find('-'));
  const std::string_view suffix = term.substr(family.size());
  return isOneOf(family, kUnderstatingFamilies) &&
         std::none_of(kColorWords.begin(), kColorWords.end(),
                      [&](std::string_view word) { return contains(suffix, word); });
}

bool chooseBackColorErase(const TerminalSettings& terminal) {
  return !terminal.terminfo || terminal.terminfo->backColorErase;
}

LineDrawing chooseLineDrawing(const TerminalSettings& terminal) {
  if (!terminal.terminfo) {
    return LineDrawing::kDecGraphics;
  }
  const std::string_view pairs = terminal.terminfo->alternateCharacters;
  // One symbol missing turns all lines to ASCII, so a frame never mixes the two kinds.
  const bool all = std::all_of(kLineSymbols.begin(), kLineSymbols.end(),
                               [&](char symbol) { return offersSymbol(pairs, symbol); });
  return all ? LineDrawing::kDecGraphics : LineDrawing::kAsciiLines;
}

TerminalAbilities chooseAbilities(const TerminalSettings& terminal) {
  if (!terminal.terminfo) {
    // With no entry to ask, the terminal is assumed to wrap at once and to lack the listed
    // sequences; abilities not named here keep their defaults.
    return TerminalAbilities{.wrapsAtOnce = true,
                             .cursorVisibility = false,
                             .attributesOff = false,
                             .eraseBelow = false};
  }
  const TerminfoEntry& entry = *terminal.terminfo;
  auto offers = [&entry](Sequence sequence) { return entryOffers(entry, sequence); };
  // Some sequences are kept from the PC-ANSI family even when its entry offers them.
  const bool xterm = chooseFamily(terminal) == TerminalFamily::kXterm;
  // With automatic margins exactly one of autoWrap and wrapsAtOnce is set, without them neither.
  // Sequences that undo each other are required in pairs, so a cursor that could not be shown
  // again is not hidden. REP is only a claim here: withFindings keeps it only if the probe saw it
  // work.
  return TerminalAbilities{
      .repeat = offers(Sequence::kRepeat),
      .eraseCharacters = xterm && offers(Sequence::kEraseCharacters),
      .autoWrap = entry.autoMargins && entry.wrapsAfterLastColumn,
      .wrapsAtOnce = entry.autoMargins && !entry.wrapsAfterLastColumn,
      .columnAndRowAddress =
          xterm && offers(Sequence::kColumnAddress) && offers(Sequence::kRowAddress),
      .shiftedLineSet = (offers(Sequence::kShiftOut) && offers(Sequence::kShiftIn)) ||
                        offers(Sequence::kDesignateLinesAsG1),
      .saveCursor = offers(Sequence::kSaveCursor) && offers(Sequence::kRestoreCursor),
      .cursorVisibility = offers(Sequence::kHideCursor) && offers(Sequence::kShowCursor),
      .attributesOff = xterm,
      .eraseBelow = xterm,
  };
}

TerminalModeSwitches chooseModes(const TerminalRequests& requests,
                                 const TerminalSettings& terminal) {
  TerminalModeSwitches modes;
  const std::optional<TerminfoEntry>& entry = terminal.terminfo;
  if (entry) {
    modes.keypad = cursorKeyMode(entry->keypadTransmit, entry->keypadLocal);
  }
  // A request alone is not enough: without a mouse key in the entry the pair stays empty, and
  // TerminalModes then sends nothing for the mouse.
  if (requests.mouse == MouseUse::kReports && entry && entry->mouseKey) {
    modes.mouse = sgrMouseReports();
  }
  return modes;
}

// Without an entry the answer is false: the terminal is presumed able, and only an entry that
// lacks the capability rules it out.
bool cannotAddressCursor(const TerminalSettings& terminal) {
  return terminal.terminfo && !terminal.terminfo->cursorAddressing;
}

std::optional<Charset> parseCharset(std::string_view text) {
  return charsetNamed(text);
}

// Names must match a table row exactly, case included; other text gives nullopt, which leaves the
// caller to tell a bad name from a mode.
std::optional<ColorMode> parseColorMode(std::string_view text) {
  for (const ColorModeRow& row : kColorModeRows) {
    if (row.name == text) {
      return row.mode;
    }
  }
  return std::nullopt;
}

}  // namespace console
