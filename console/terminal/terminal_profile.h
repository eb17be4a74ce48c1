// What the program makes of its terminal before anything is drawn: the character set
// from the locale, the colours, back-colour erase and line drawing from TERM,
// COLORTERM and the terminfo entry, and whether the terminal can show the screen at
// all. Pure functions of what the host gathered, so that every rule is a table row.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "console/base/output_modes.h"
#include "console/input/key_decoder.h"
#include "console/render/abilities.h"
#include "console/terminal/terminal_modes.h"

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
  // The strings of the capabilities the sequence rows name (console/render/abilities.h),
  // as the entry writes them; a capability the entry lacks is absent.
  std::map<std::string, std::string, std::less<>> strings;
  bool autoMargins = false;           // am
  bool wrapsAfterLastColumn = false;  // xenl: the wrap waits for the next glyph
  bool mouseKey = false;              // kmous: the terminal reports the mouse
  std::string keypadTransmit;         // smkx
  std::string keypadLocal;            // rmkx
  TerminalKeys keys;                  // kich1, khome, kf1, ... as the entry names them
};

struct TerminalSettings {
  std::optional<std::string> term;
  std::optional<std::string> colorTerm;
  bool insideTmux = false;  // TMUX is set
  // nullopt when TERM is unset or names no entry this machine knows: an ANSI terminal
  // like xterm is assumed.
  std::optional<TerminfoEntry> terminfo;
  bool noColor = false;  // NO_COLOR is set and not empty
  // The keyboard terminal's erase character (VERASE); nullopt: none, or no terminal.
  std::optional<char> eraseCharacter = std::nullopt;
};

// --no-mouse: the terminal's own selection stays, and no mouse reports are asked for.
enum class MouseUse { kReports, kDeclined };

// What the operator asked for on the command line; nullopt: decide from the terminal.
struct TerminalRequests {
  std::optional<Charset> charset;
  std::optional<ColorMode> colors;
  MouseUse mouse = MouseUse::kReports;
  ScreenReader reader = ScreenReader::kNone;
};

// The terminals of PC BBS software (ANSI.SYS and its kin) and xterm's relatives, which
// understand more.
enum class TerminalFamily { kXterm, kPcAnsi };

struct TerminalProfile {
  Charset charset;
  ColorMode colors;
  bool backColorErase;
  LineDrawing lines;
  TerminalKeys keys;
  TerminalModeSwitches modes;
  // What the entry offers; those a terminal may claim and lack (REP) are used only once
  // the probe has shown them (console/terminal/charset_probe.h).
  TerminalAbilities abilities;
  TerminalFamily family;
};

[[nodiscard]] TerminalProfile chooseProfile(const TerminalRequests& requests,
                                            const LocaleSettings& locale,
                                            const TerminalSettings& terminal);

// The option's value (utf8, cp437, ascii) when given; otherwise the codeset of the
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
[[nodiscard]] Charset chooseCharset(std::optional<Charset> requested, const LocaleSettings& locale);
// Whether the locale's name has no codeset (C, POSIX, unset) and the C library found none
// other than ASCII for it: the terminal's charset is unknown.
[[nodiscard]] bool localeNamesNoCharset(const LocaleSettings& locale);
// TERM=ansi, pcansi*, ansi.sys*, scoansi*, ansi-bbs, syncterm, or one without an entry.
[[nodiscard]] TerminalFamily chooseFamily(const TerminalSettings& terminal);
// The option's value when given; otherwise none with NO_COLOR or an entry without
// colours, then as the terminal's TERM, COLORTERM and terminfo entry allow. Entries of
// the xterm family that say 8 colours understate every current emulator, which shows
// 256: those get the 256-colour palette (understatesColors).
[[nodiscard]] ColorMode chooseColors(std::optional<ColorMode> requested,
                                     const TerminalSettings& terminal);
// TERM is xterm, screen, tmux, mlterm, putty or rxvt, alone or with a suffix that says
// nothing of colours (xterm-new, putty-sco; not xterm-mono or putty-m1); GNU screen
// or tmux naming the terminal they run in (screen.linux) as that terminal is.
[[nodiscard]] bool understatesColors(std::string_view term);
[[nodiscard]] bool chooseBackColorErase(const TerminalSettings& terminal);
[[nodiscard]] LineDrawing chooseLineDrawing(const TerminalSettings& terminal);
// Each ability only where the entry has the capability in the form the renderer sends;
// without an entry, none. A PC-ANSI terminal gets no ECH, CHA or VPA, and SGR only in the
// forms ANSI.SYS takes.
[[nodiscard]] TerminalAbilities chooseAbilities(const TerminalSettings& terminal);
// Whether the entry has the capability of a sequence's row in the form that row sends.
[[nodiscard]] bool entryOffers(const TerminfoEntry& entry, Sequence sequence);
// The cursor keys' part of the entry's smkx (cursorKeyMode), with its rmkx; mouse reports
// where it has kmous, unless the operator declined them.
[[nodiscard]] TerminalModeSwitches chooseModes(const TerminalRequests& requests,
                                               const TerminalSettings& terminal);
// A terminal without cursor addressing (TERM=dumb) cannot show a full screen.
[[nodiscard]] bool cannotAddressCursor(const TerminalSettings& terminal);

// The values of --charset= and --colors=; nullopt for any other text.
[[nodiscard]] std::optional<Charset> parseCharset(std::string_view text);
[[nodiscard]] std::optional<ColorMode> parseColorMode(std::string_view text);

}  // namespace console
