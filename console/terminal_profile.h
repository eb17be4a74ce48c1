// What the program makes of its terminal before anything is drawn: the character set
// from the locale, the colours, back-colour erase and line drawing from TERM,
// COLORTERM and the terminfo entry, and whether the terminal can show the screen at
// all. Pure functions of what the host gathered, so that every rule is a table row.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/output_modes.h"

namespace console {

// The locale variables as the environment has them (unset: nullopt), and the codeset
// newlocale() reported for them where it gave a locale. A static program cannot load
// locales (it gets the C locale for any name) and has only the names to go by.
struct LocaleSettings {
  std::optional<std::string> lcAll;
  std::optional<std::string> lcCtype;
  std::optional<std::string> lang;
  std::optional<std::string> loadedCodeset;
};

// The answers of a terminfo entry that the console acts on.
struct TerminfoEntry {
  int colors = -1;           // -1: the entry has no colours
  bool directColor = false;  // the RGB or Tc flag: 24-bit SGR works
  bool backColorErase = false;
  bool cursorAddressing = false;
  std::string alternateCharacters;  // acsc: pairs of a VT100 symbol and what shows it
  // The capabilities that save bytes, as the entry writes them (empty: absent).
  std::string repeat;                 // rep
  std::string eraseCharacters;        // ech
  std::string columnAddress;          // hpa
  std::string rowAddress;             // vpa
  std::string enterLineSet;           // smacs
  std::string exitLineSet;            // rmacs
  std::string enableLineSet;          // enacs
  bool autoMargins = false;           // am
  bool wrapsAfterLastColumn = false;  // xenl: the wrap waits for the next glyph
};

struct TerminalSettings {
  std::optional<std::string> term;
  std::optional<std::string> colorTerm;
  bool insideTmux = false;  // TMUX is set
  // nullopt when TERM is unset or names no entry this machine knows: an ANSI terminal
  // like xterm is assumed.
  std::optional<TerminfoEntry> terminfo;
};

// What the operator asked for on the command line; nullopt: decide from the terminal.
struct TerminalRequests {
  std::optional<Charset> charset;
  std::optional<ColorMode> colors;
};

struct TerminalProfile {
  Charset charset;
  ColorMode colors;
  bool backColorErase;
  LineDrawing lines;
  TerminalAbilities abilities;
};

[[nodiscard]] TerminalProfile chooseProfile(const TerminalRequests& requests,
                                            const LocaleSettings& locale,
                                            const TerminalSettings& terminal);

// The option's value (utf8, cp437, ascii) when given; otherwise the codeset of the
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
[[nodiscard]] Charset chooseCharset(std::optional<Charset> requested, const LocaleSettings& locale);
[[nodiscard]] ColorMode chooseColors(std::optional<ColorMode> requested,
                                     const TerminalSettings& terminal);
[[nodiscard]] bool chooseBackColorErase(const TerminalSettings& terminal);
[[nodiscard]] LineDrawing chooseLineDrawing(const TerminalSettings& terminal);
// Each ability only where the entry has the capability in the form the renderer sends;
// without an entry, none.
[[nodiscard]] TerminalAbilities chooseAbilities(const TerminalSettings& terminal);
// A terminal without cursor addressing (TERM=dumb) cannot show a full screen.
[[nodiscard]] bool cannotAddressCursor(const TerminalSettings& terminal);

// The values of --charset= and --colors=; nullopt for any other text.
[[nodiscard]] std::optional<Charset> parseCharset(std::string_view text);
[[nodiscard]] std::optional<ColorMode> parseColorMode(std::string_view text);

}  // namespace console
