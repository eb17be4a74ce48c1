// The decisions made once at start from the environment and the terminfo entry: the
// character set from the locale, the colours, back-colour erase, line drawing and the
// refusal of a terminal without cursor addressing.
#include "console/terminal/terminal_profile.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal/charset_probe.h"

namespace {

using console::Charset;
using console::ColorMode;
using console::LineDrawing;
using console::LocaleSettings;
using console::TerminalSettings;
using console::TerminfoEntry;

// Runs tables of settings through the functions that decide how to drive a terminal, using plain
// values so that the real environment plays no part. Each choice is checked by itself first, then
// chooseProfile, which joins them. The terminfo entries start from entry(), and tests edit copies
// of them so that a single difference decides a case. The CharsetProbe tests follow the probe in
// its order: whether to ask, readProbeAnswers parting the reports from typed bytes, findingsOf
// drawing conclusions from the reports, and withFindings carrying those into a profile.
constexpr std::nullopt_t kUnset = std::nullopt;

// A requested charset of kUnset means the option was not given, so the locale decides.
struct CharsetCase {
  const char* name;
  std::optional<Charset> requested;
  LocaleSettings locale;
  Charset want;
};

TEST(TerminalProfile, CharsetFromTheOptionOrTheLocale) {
  // The locale's four values are LC_ALL, LC_CTYPE, LANG and the codeset of the loaded locale. The
  // first variable that is set and not empty gives the name. A loaded codeset beats the name's
  // suffix, except ANSI_X3.4-1968, which yields to a charset in the name: C.UTF-8 with it gives
  // kUtf8, plain C with it gives kAscii. A codeset outside the supported ones, such as
  // ISO-8859-15, falls back to kAscii.
  const std::array<CharsetCase, 20> cases = {{
      {"option wins over the locale",
       Charset::kAscii,
       {kUnset, kUnset, "C.UTF-8", "UTF-8"},
       Charset::kAscii},
      {"option cp437", Charset::kCp437, {}, Charset::kCp437},
      {"nothing set is the C locale", kUnset, {}, Charset::kAscii},
      {"LANG names UTF-8", kUnset, {kUnset, kUnset, "en_US.UTF-8", kUnset}, Charset::kUtf8},
      {"codeset names in any spelling",
       kUnset,
       {kUnset, kUnset, "de_DE.utf8@euro", kUnset},
       Charset::kUtf8},
      {"LC_ALL before LC_CTYPE and LANG",
       kUnset,
       {"en_US.IBM437", "C.UTF-8", "C.UTF-8", kUnset},
       Charset::kCp437},
      {"LC_CTYPE before LANG", kUnset, {kUnset, "C", "en_US.UTF-8", kUnset}, Charset::kAscii},
      {"an empty variable counts as unset",
       kUnset,
       {"", "", "en_US.CP437", kUnset},
       Charset::kCp437},
      {"437 alone", kUnset, {kUnset, kUnset, "en_US.437", kUnset}, Charset::kCp437},
      {"POSIX", kUnset, {kUnset, kUnset, "POSIX", kUnset}, Charset::kAscii},
      {"a name without codeset", kUnset, {kUnset, kUnset, "en_US", kUnset}, Charset::kAscii},
      {"Latin-1", kUnset, {kUnset, kUnset, "en_US.ISO-8859-1", kUnset}, Charset::kLatin1},
      {"Latin-1 as glibc names it",
       kUnset,
       {kUnset, "de_DE", kUnset, "ISO-8859-1"},
       Charset::kLatin1},
      {"Latin-9 is not Latin-1",
       kUnset,
       {kUnset, kUnset, "fr_FR.ISO-8859-15", kUnset},
       Charset::kAscii},
      {"option latin1", Charset::kLatin1, {kUnset, kUnset, "C.UTF-8", "UTF-8"}, Charset::kLatin1},
      {"the loaded locale's codeset wins over the name",
       kUnset,
       {kUnset, kUnset, "en_US", "UTF-8"},
       Charset::kUtf8},
      {"C as glibc names its codeset",
       kUnset,
       {kUnset, kUnset, "C", "ANSI_X3.4-1968"},
       Charset::kAscii},
      {"loaded IBM437", kUnset, {kUnset, kUnset, "en_US.IBM437", "IBM437"}, Charset::kCp437},
      {"a static C library gives the C locale for any name",
       kUnset,
       {kUnset, kUnset, "C.UTF-8", "ANSI_X3.4-1968"},
       Charset::kUtf8},
      {"the same for code page 437",
       kUnset,
       {"en_US.IBM437", kUnset, kUnset, "ANSI_X3.4-1968"},
       Charset::kCp437},
  }};
  for (const CharsetCase& c : cases) {
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the name tells
    // which row failed.
    EXPECT_EQ(console::chooseCharset(c.requested, c.locale), c.want) << c.name;
  }
}

// Cursor addressing is switched on here because a default TerminfoEntry lacks it and would be
// refused as a dumb terminal. The other capabilities keep their defaults until a test sets them.
TerminfoEntry entry(int colors, bool directColor = false) {
  TerminfoEntry e;
  e.colors = colors;
  e.directColor = directColor;
  e.cursorAddressing = true;
  return e;
}

// The terminal's values are TERM, COLORTERM, whether the program runs inside tmux, the terminfo
// entry and, where a fifth is given, NO_COLOR.
struct ColorCase {
  const char* name;
  std::optional<ColorMode> requested;
  TerminalSettings terminal;
  ColorMode want;
};

TEST(TerminalProfile, ColoursFromTheOptionTermColortermAndTerminfo) {
  // The order of precedence is the option, then NO_COLOR, then what the terminal claims. COLORTERM
  // counts only for the values truecolor and 24bit, and it lifts a 256-colour entry but not a
  // 16-colour one. A screen name blocks the lift unless the tmux flag is set, so screen-256color
  // with truecolor gives k256 outside tmux and k24Bit inside. A count of -1 means no colours,
  // whereas a missing entry still gets 16.
  const std::array<ColorCase, 19> cases = {{
      {"option wins",
       ColorMode::k8,
       {"xterm-256color", "truecolor", false, entry(256)},
       ColorMode::k8},
      {"option 24bit on a 16-colour entry",
       ColorMode::k24Bit,
       {"xterm", kUnset, false, entry(8)},
       ColorMode::k24Bit},
      {"COLORTERM truecolor on a 256-colour entry",
       kUnset,
       {"xterm-256color", "truecolor", false, entry(256)},
       ColorMode::k24Bit},
      {"COLORTERM 24bit",
       kUnset,
       {"xterm-256color", "24bit", false, entry(256)},
       ColorMode::k24Bit},
      {"COLORTERM of another kind",
       kUnset,
       {"xterm-256color", "yes", false, entry(256)},
       ColorMode::k256},
      {"GNU screen drops 24-bit colour",
       kUnset,
       {"screen-256color", "truecolor", false, entry(256)},
       ColorMode::k256},
      {"plain screen's 8 colours understate it",
       kUnset,
       {"screen", "truecolor", false, entry(8)},
       ColorMode::k256},
      {"tmux takes 24-bit colour whatever its TERM",
       kUnset,
       {"screen-256color", "truecolor", true, entry(256)},
       ColorMode::k24Bit},
      {"COLORTERM does not lift a 16-colour entry",
       kUnset,
       {"rxvt-16color", "truecolor", false, entry(16)},
       ColorMode::k16},
      {"RGB or Tc flag",
       kUnset,
       {"xterm-direct", kUnset, false, entry(256, true)},
       ColorMode::k24Bit},
      {"256 colours", kUnset, {"xterm-256color", kUnset, false, entry(256)}, ColorMode::k256},
      {"16 colours", kUnset, {"rxvt-16color", kUnset, false, entry(16)}, ColorMode::k16},
      {"the Linux console has 8", kUnset, {"linux", kUnset, false, entry(8)}, ColorMode::k8},
      {"no colours at all", kUnset, {"vt100", kUnset, false, entry(-1)}, ColorMode::kMono},
      {"NO_COLOR wins over COLORTERM",
       kUnset,
       {"xterm-256color", "truecolor", false, entry(256), true},
       ColorMode::kMono},
      {"the option wins over NO_COLOR",
       ColorMode::k16,
       {"xterm-256color", kUnset, false, entry(256), true},
       ColorMode::k16},
      {"an option of mono",
       ColorMode::kMono,
       {"xterm-256color", kUnset, false, entry(256)},
       ColorMode::kMono},
      {"unknown TERM is an ANSI terminal",
       kUnset,
       {"foot-extra", kUnset, false, std::nullopt},
       ColorMode::k16},
      {"unset TERM with COLORTERM",
       kUnset,
       {kUnset, "truecolor", false, std::nullopt},
       ColorMode::k24Bit},
  }};
  for (const ColorCase& c : cases) {
    EXPECT_EQ(console::chooseColors(c.requested, c.terminal), c.want) << c.name;
  }
}

struct FamilyCase {
  const char* term;
  int colors;
  ColorMode want;
};

// Entries of the xterm family that say 8 colours get the 256-colour palette; the Linux
// console, names that speak of their colours and entries outside the family keep 8.
TEST(TerminalProfile, EightColourEntriesOfTheXtermFamilyGetTheVgaIndices) {
  // In a name with a dot the part after it matters: screen.xterm-new gets 256 colours but
  // screen.linux keeps 8. The 88 colours of rxvt-unicode fall short of 256, so they come down to
  // k16 and are not rounded up.
  const std::array<FamilyCase, 16> cases = {{
      {"xterm", 8, ColorMode::k256},
      {"xterm-new", 8, ColorMode::k256},
      {"screen", 8, ColorMode::k256},
      {"screen-bce", 8, ColorMode::k256},
      {"tmux", 8, ColorMode::k256},
      {"screen.xterm-new", 8, ColorMode::k256},
      {"mlterm", 8, ColorMode::k256},
      {"putty", 8, ColorMode::k256},
      {"putty-sco", 8, ColorMode::k256},
      {"rxvt", 8, ColorMode::k256},
      {"linux", 8, ColorMode::k8},
      {"screen.linux", 8, ColorMode::k8},
      {"xterm-8color", 8, ColorMode::k8},
      {"putty-m1", 8, ColorMode::k8},
      {"ansi", 8, ColorMode::k8},
      {"rxvt-unicode", 88, ColorMode::k16},
  }};
  for (const FamilyCase& c : cases) {
    // COLORTERM is unset and the tmux flag is off, so nothing but the name and the colour count
    // can decide.
    const TerminalSettings terminal{c.term, kUnset, false, entry(c.colors)};
    EXPECT_EQ(console::chooseColors(std::nullopt, terminal), c.want) << c.term;
  }
}

TEST(TerminalProfile, BackColourEraseAndCursorAddressingComeFromTerminfo) {
  // The tmux flag is on to show that it has no say in back-colour erase: the entry's own flag
  // decides, and setting that flag below is enough to turn the answer round.
  TerminalSettings screen{"screen", kUnset, true, entry(8)};
  EXPECT_FALSE(console::chooseBackColorErase(screen)) << "even inside tmux";
  screen.terminfo->backColorErase = true;
  EXPECT_TRUE(console::chooseBackColorErase(screen));
  // Without an entry there is no flag to read, and back-colour erase is assumed present. A missing
  // entry is likewise no ground for refusing the terminal.
  const TerminalSettings unknown{"foot-extra", kUnset, false, std::nullopt};
  EXPECT_TRUE(console::chooseBackColorErase(unknown));

  EXPECT_FALSE(console::cannotAddressCursor(screen));
  EXPECT_FALSE(console::cannotAddressCursor(unknown)) << "an unknown terminal is never refused";
  EXPECT_FALSE(console::cannotAddressCursor(TerminalSettings{}));
  // A default entry differs from a missing one: it exists and says that the cursor cannot be
  // addressed, which is what leads to refusal.
  const TerminalSettings dumb{"dumb", kUnset, false, TerminfoEntry{}};
  EXPECT_TRUE(console::cannotAddressCursor(dumb));
}

TEST(TerminalProfile, LineDrawingWhereAcscOffersEveryLineAndTheCheckerboard) {
  TerminalSettings terminal{"xterm", kUnset, false, entry(8)};
  // The string is a list of pairs: a VT100 line-drawing letter, then the character the terminal
  // wants sent for it. DEC graphics are chosen when the needed letters stand for themselves, as
  // they all do here.
  terminal.terminfo->alternateCharacters = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  EXPECT_EQ(console::chooseLineDrawing(terminal), LineDrawing::kDecGraphics);
  // A single letter mapped elsewhere is enough to give up the whole set, because a frame with real
  // corners and plus signs for its vertical sides would not match.
  terminal.terminfo->alternateCharacters = "aajjkkllmmnnqqttuuvvwwx+";  // x shows as +
  EXPECT_EQ(console::chooseLineDrawing(terminal), LineDrawing::kAsciiLines);
  terminal.terminfo->alternateCharacters = "";
  EXPECT_EQ(console::chooseLineDrawing(terminal), LineDrawing::kAsciiLines);
  // With no entry to consult, an xterm is taken to have DEC graphics, which is the opposite of the
  // empty string just above: an entry that offers nothing is believed.
  terminal.terminfo.reset();
  EXPECT_EQ(console::chooseLineDrawing(terminal), LineDrawing::kDecGraphics);
}

// The entries as infocmp shows them: xterm's, GNU screen's and the Linux console's.
TerminfoEntry xtermEntry() {
  // This rep prints the character once and then asks for the remaining count less one, so five x's
  // go out as x followed by ESC [ 4 b. In sc and rc the digits 7 and 8 are written as \x37 and
  // \x38 because a hex escape swallows every hex digit after it, and "\x1b7" would be read as one
  // oversized character.
  TerminfoEntry e = entry(8);
  e.strings = {{"rep", "%p1%c\x1b[%p2%{1}%-%db"},
               {"ech", "\x1b[%p1%dX"},
               {"hpa", "\x1b[%i%p1%dG"},
               {"vpa", "\x1b[%i%p1%dd"},
               {"smacs", "\x1b(0"},
               {"rmacs", "\x1b(B"},
               {"civis", "\x1b[?25l"},
               {"cnorm", "\x1b[?12l\x1b[?25h"},
               {"sc", "\x1b\x37"},
               {"rc", "\x1b\x38"}};
  e.autoMargins = true;
  // This is xenl: after the last column the cursor waits there until another character comes.
  // Together with am it earns autoWrap; am alone gives wrapsAtOnce.
  e.wrapsAfterLastColumn = true;
  e.mouseKey = true;
  return e;
}

TerminfoEntry screenEntry() {
  // Starting from xterm's entry keeps hpa, vpa, sc, rc and both margin flags, so the expected
  // abilities differ just by what is erased or replaced below.
  TerminfoEntry e = xtermEntry();
  e.strings.erase("rep");
  e.strings.erase("ech");
  // SO and SI merely shift between two character sets, so the line set has to be designated as G1
  // beforehand, which enacs does. That is what chooseAbilities reports as shiftedLineSet; xterm's
  // smacs designates the set directly and needs no such preparation.
  e.strings["smacs"] = "\x0e";
  e.strings["rmacs"] = "\x0f";
  e.strings["enacs"] = "\x1b(B\x1b)0";
  e.strings["cnorm"] = "\x1b[34h\x1b[?25h";
  return e;
}

// ANSI.SYS's entry, and the common ansi one, which offers more than such clients have.
TerminfoEntry ansiEntry() {
  TerminfoEntry e = entry(8);
  e.strings = {{"rep", "%p1%c\x1b[%p2%{1}%-%db"},
               {"ech", "\x1b[%p1%dX"},
               {"hpa", "\x1b[%i%p1%dG"},
               {"vpa", "\x1b[%i%p1%dd"}};
  // Am is set without xenl, so a wrap may come at once. There are no cursor switches, no smacs and
  // no mouse key here, and the PC ANSI tests rely on their absence.
  e.autoMargins = true;
  return e;
}

TEST(TerminalProfile, AbilitiesOnlyWhereTheEntryHasThemInTheFormSent) {
  using console::TerminalAbilities;
  // Members left out of want keep their defaults, so the PC ANSI cases must name cursorVisibility,
  // attributesOff and eraseBelow to turn them off.
  struct Case {
    const char* name;
    const char* term;
    std::optional<TerminfoEntry> terminfo;
    TerminalAbilities want;
  };
  // Since REP repeats a character already printed, this form would fill six cells when five were
  // wanted. The string therefore has to match, not merely exist.
  TerminfoEntry otherRepeat = xtermEntry();
  otherRepeat.strings["rep"] = "%p1%c\x1b[%p2%db";  // a count of all, not of the more
  TerminfoEntry noNewlineGlitch = xtermEntry();
  noNewlineGlitch.wrapsAfterLastColumn = false;
  // Built on screen's entry, so rep stays missing and the lines are still shifted in with SO. It
  // also shows what variation is tolerated: enacs may leave out the G0 part, and the cursor
  // switches may carry a further sequence after the ?25 one without losing cursorVisibility.
  TerminfoEntry linuxConsole = screenEntry();
  linuxConsole.strings["ech"] = "\x1b[%p1%dX";
  linuxConsole.strings["enacs"] = "\x1b)0";
  linuxConsole.strings["civis"] = "\x1b[?25l\x1b[?1c";
  linuxConsole.strings["cnorm"] = "\x1b[?25h\x1b[?0c";
  TerminfoEntry scoCursor = ansiEntry();
  scoCursor.strings["civis"] = "\x1b[=14;12C";
  scoCursor.strings["cnorm"] = "\x1b[=10;12C";
  // Unlike the other PC ANSI cases, this one leaves wrapsAtOnce off, because the plain entry(8) it
  // is paired with does not claim am.
  constexpr TerminalAbilities kPcAnsi{
      .cursorVisibility = false, .attributesOff = false, .eraseBelow = false};
  // Only the save and restore strings change, so the expected result is xterm's without
  // saveCursor.
  TerminfoEntry cursorSavedByCsi = xtermEntry();
  cursorSavedByCsi.strings["sc"] = "\x1b[s";
  cursorSavedByCsi.strings["rc"] = "\x1b[u";
  const std::array<Case, 10> cases = {{
      {"xterm",
       "xterm",
       xtermEntry(),
       {.repeat = true,
        .eraseCharacters = true,
        .autoWrap = true,
        .columnAndRowAddress = true,
        .saveCursor = true}},
      {"screen: no rep or ech, the lines as G1",
       "screen",
       screenEntry(),
       {.autoWrap = true, .columnAndRowAddress = true, .shiftedLineSet = true, .saveCursor = true}},
      {"linux: enacs designates G1",
       "linux",
       linuxConsole,
       {.eraseCharacters = true,
        .autoWrap = true,
        .columnAndRowAddress = true,
        .shiftedLineSet = true,
        .saveCursor = true}},
      {"rep in another form is not used",
       "xterm",
       otherRepeat,
       {.eraseCharacters = true,
        .autoWrap = true,
        .columnAndRowAddress = true,
        .saveCursor = true}},
      {"am without xenl: no autowrap, a wrap that may come at once",
       "xterm",
       noNewlineGlitch,
       {.repeat = true,
        .eraseCharacters = true,
        .wrapsAtOnce = true,
        .columnAndRowAddress = true,
        .saveCursor = true}},
      {"sc and rc as SCO's CSI s and CSI u are not used",
       "xterm",
       cursorSavedByCsi,
       {.repeat = true, .eraseCharacters = true, .autoWrap = true, .columnAndRowAddress = true}},
      {"no entry: none, as ANSI.SYS, which wraps at once",
       "syncterm",
       std::nullopt,
       {.wrapsAtOnce = true,
        .cursorVisibility = false,
        .attributesOff = false,
        .eraseBelow = false}},
      {"ansi: only REP, which waits for the proof, and none of xterm's",
       "ansi",
       ansiEntry(),
       {.repeat = true,
        .wrapsAtOnce = true,
        .cursorVisibility = false,
        .attributesOff = false,
        .eraseBelow = false}},
      {"pcansi-25", "pcansi-25", entry(8), kPcAnsi},
      {"scoansi: a cursor switch in another form is not used",
       "scoansi",
       scoCursor,
       {.repeat = true,
        .wrapsAtOnce = true,
        .cursorVisibility = false,
        .attributesOff = false,
        .eraseBelow = false}},
  }};
  for (const Case& c : cases) {
    const TerminalSettings terminal{c.term, kUnset, false, c.terminfo};
    EXPECT_EQ(console::chooseAbilities(terminal), c.want) << c.name;
  }
}

TEST(TerminalProfile, PcAnsiClientsGetCodePage437EightColoursAndNoModesTheEntryLacks) {
  using console::TerminalFamily;
  // Two locales tell a default from a choice: with none set these terminals get code page 437,
  // where chooseCharset by itself answers kAscii, while a locale that names UTF-8 is obeyed.
  const LocaleSettings none{};
  const LocaleSettings utf8{kUnset, kUnset, "en_US.UTF-8", "UTF-8"};
  for (const char* term :
       {"ansi", "pcansi", "pcansi-m", "ansi.sys", "ansi.sysk", "scoansi", "ansi-bbs", "syncterm"}) {
    SCOPED_TRACE(term);
    // The comparison goes through string_view because comparing two const char pointers would
    // compare addresses. The two names singled out get no entry, which shows that the family is
    // recognised by name alone.
    const bool known = std::string_view(term) != "ansi-bbs" && std::string_view(term) != "syncterm";
    // COLORTERM says truecolor on purpose: it would raise another terminal without an entry to
    // 24-bit colour, but here the result must stay at k8.
    const TerminalSettings terminal{term, "truecolor", false,
                                    known ? std::optional<TerminfoEntry>(ansiEntry()) : kUnset};
    EXPECT_EQ(console::chooseFamily(terminal), TerminalFamily::kPcAnsi);
    const console::TerminalProfile profile = console::chooseProfile({}, none, terminal);
    EXPECT_EQ(profile.charset, Charset::kCp437) << "no locale: the BBS norm";
    EXPECT_EQ(profile.colors, ColorMode::k8);
    EXPECT_EQ(profile.lines, LineDrawing::kAsciiLines) << "no ESC ( 0";
    EXPECT_TRUE(profile.modes.mouse.on.empty()) << "no kmous";
    EXPECT_TRUE(profile.modes.keypad.on.empty()) << "no smkx";
    EXPECT_EQ(console::chooseProfile({}, utf8, terminal).charset, Charset::kUtf8)
        << "a locale that names its charset stands";
    EXPECT_EQ(console::chooseProfile({Charset::kAscii, ColorMode::k16}, none, terminal).colors,
              ColorMode::k16)
        << "the options stand";
  }
  // Near misses for the name match: starting with ansi or containing sco is not enough to make a
  // PC ANSI client.
  for (const char* term : {"xterm-256color", "ansi-m-x", "vt220", "putty-sco", "screen.linux"}) {
    const TerminalSettings terminal{term, kUnset, false, entry(8)};
    EXPECT_EQ(console::chooseFamily(terminal), TerminalFamily::kXterm) << term;
  }
  TerminalSettings xterm{"xterm", kUnset, false, xtermEntry()};
  EXPECT_FALSE(console::chooseProfile({}, none, xterm).modes.mouse.on.empty()) << "kmous";
  // Clearing this one flag and choosing again proves that the mouse mode hangs on kmous and not on
  // the name xterm.
  xterm.terminfo->mouseKey = false;
  EXPECT_TRUE(console::chooseProfile({}, none, xterm).modes.mouse.on.empty());
}

TEST(TerminalProfile, OptionValues) {
  EXPECT_EQ(console::parseCharset("utf8"), Charset::kUtf8);
  EXPECT_EQ(console::parseCharset("cp437"), Charset::kCp437);
  EXPECT_EQ(console::parseCharset("ascii"), Charset::kAscii);
  EXPECT_EQ(console::parseCharset("latin1"), Charset::kLatin1);
  // Option values must match exactly. The locale's spelling UTF-8 is not accepted for utf8, nor is
  // COLORTERM's truecolor for 24bit.
  EXPECT_EQ(console::parseCharset("UTF-8"), std::nullopt);
  EXPECT_EQ(console::parseColorMode("mono"), ColorMode::kMono);
  EXPECT_EQ(console::parseColorMode("8"), ColorMode::k8);
  EXPECT_EQ(console::parseColorMode("16"), ColorMode::k16);
  EXPECT_EQ(console::parseColorMode("256"), ColorMode::k256);
  EXPECT_EQ(console::parseColorMode("24bit"), ColorMode::k24Bit);
  EXPECT_EQ(console::parseColorMode("truecolor"), std::nullopt);
}

TEST(CharsetProbe, AskedBehindAUtf8OrSilentLocaleWithoutTheOptionOrWhereRepAwaitsProof) {
  // The three terminals separate the two reasons to probe. Only xterm's entry has rep and so
  // something to prove; with screen, the charset question alone can call for a probe; the Linux
  // console is not asked about its charset even under a UTF-8 locale.
  const TerminalSettings xterm{"xterm-256color", kUnset, false, xtermEntry()};
  const TerminalSettings screen{"screen", kUnset, false, screenEntry()};
  const TerminalSettings linux{"linux", kUnset, false, entry(8)};
  const LocaleSettings utf8{kUnset, kUnset, "en_US.UTF-8", "UTF-8"};
  const LocaleSettings cLocale{kUnset, kUnset, "C", "ANSI_X3.4-1968"};
  const LocaleSettings latin1{kUnset, kUnset, "de_DE.ISO-8859-1", "ISO-8859-1"};
  const console::TerminalRequests named{Charset::kUtf8, kUnset};
  console::TerminalRequests reader;
  // Following a screen reader rules out the probe itself, although the charset question would
  // otherwise be open. The two expected flags therefore differ in that row.
  reader.reader = console::ScreenReader::kFollowed;
  struct Case {
    const char* name;
    console::TerminalRequests requests;
    LocaleSettings locale;
    TerminalSettings terminal;
    bool charsetAsked;
    bool probed;
  };
  // With the option naming the charset, xterm is still probed for REP but screen is not probed at
  // all. A Latin-1 locale settles the charset just as the option does, whereas a C locale counts
  // as silent and leaves it open.
  const std::array<Case, 9> cases = {{
      {"UTF-8 locale", {}, utf8, screen, true, true},
      {"no entry", {}, utf8, TerminalSettings{}, true, true},
      {"C locale", {}, cLocale, screen, true, true},
      {"no locale at all", {}, LocaleSettings{}, screen, true, true},
      {"the option: REP alone is asked", named, utf8, xterm, false, true},
      {"the option, nothing to prove", named, utf8, screen, false, false},
      {"Latin-1 locale, nothing to prove", {}, latin1, screen, false, false},
      {"the Linux console", {}, utf8, linux, false, false},
      {"a screen reader: the locale decides, REP unproven", reader, utf8, xterm, true, false},
  }};
  for (const Case& c : cases) {
    const console::TerminalProfile profile =
        console::chooseProfile(c.requests, c.locale, c.terminal);
    // The charset handed over is the one chooseProfile settled on before any answer, since whether
    // to ask depends on that provisional choice.
    EXPECT_EQ(console::wantsCharsetAnswer(c.requests, c.locale, profile.charset, c.terminal),
              c.charsetAsked)
        << c.name;
    EXPECT_EQ(console::wantsTerminalProbe(c.requests, c.locale, profile, c.terminal), c.probed)
        << c.name;
  }
}

TEST(CharsetProbe, TheAnswersAreTakenOutOfTheTypedBytesInOrder) {
  using console::CursorReport;
  struct Case {
    const char* bytes;
    std::vector<CursorReport> reports;
    const char* input;
  };
  // A report is ESC [ row ; column R with exactly two numbers of one to four digits: 9999 is
  // accepted and 12345 is not. Anything else, including a report cut short, stays in the input
  // unchanged so that no typed key is lost. In the first row, ab and c are joined again once the
  // report between them is taken out.
  const std::array<Case, 8> cases = {{
      {"ab\x1b[12;3Rc", {{12, 3}}, "abc"},
      {"\x1b[1;2R\x1b[1;3R", {{1, 2}, {1, 3}}, ""},
      {"x\x1b[12;", {}, "x\x1b[12;"},
      {"\x1b[12345;2R", {}, "\x1b[12345;2R"},
      {"\x1b[;2R\x1b[2;R", {}, "\x1b[;2R\x1b[2;R"},
      {"\x1b\x1b[9999;9999R\x1b[A", {{9999, 9999}}, "\x1b\x1b[A"},
      {"\x1b[1;2r", {}, "\x1b[1;2r"},
      {"\x1b[1;2;3R", {}, "\x1b[1;2;3R"},
  }};
  for (const Case& c : cases) {
    const console::ProbeReading reading = console::readProbeAnswers(c.bytes);
    EXPECT_EQ(reading.reports, c.reports) << c.bytes;
    EXPECT_EQ(reading.input, c.input) << c.bytes;
  }
}

TEST(CharsetProbe, TheAnswersTellTheCharsetAndWhetherRepWorks) {
  using console::CursorReport;
  struct Case {
    const char* name;
    std::vector<CursorReport> reports;
    std::optional<Charset> charset;
    bool repeatWorks;
  };
  // The first column tells how many cells the probe's character took, starting from column 1: 2
  // means one cell and so UTF-8, 3 means two cells and so one byte a cell. The second report must
  // lie one column further for REP to count as working. A first column of 1 fits neither reading,
  // so even an advance to 2 proves nothing.
  const std::array<Case, 7> cases = {{
      {"UTF-8 with REP", {{5, 2}, {5, 3}}, Charset::kUtf8, true},
      {"UTF-8 without REP (mosh)", {{5, 2}, {5, 2}}, Charset::kUtf8, false},
      {"one byte a cell with REP", {{5, 3}, {5, 4}}, Charset::kCp437, true},
      {"one byte a cell without REP", {{5, 3}, {5, 3}}, Charset::kCp437, false},
      {"the first answer only", {{5, 2}}, Charset::kUtf8, false},
      {"no answer", {}, kUnset, false},
      {"a column that tells nothing", {{5, 1}, {5, 2}}, kUnset, false},
  }};
  for (const Case& c : cases) {
    const console::ProbeFindings findings = console::findingsOf(c.reports);
    EXPECT_EQ(findings.charset, c.charset) << c.name;
    EXPECT_EQ(findings.repeatWorks, c.repeatWorks) << c.name;
  }
  const TerminalSettings xterm{"xterm", kUnset, false, xtermEntry()};
  const console::TerminalProfile offered = console::chooseProfile({}, LocaleSettings{}, xterm);
  // An ASSERT, because the checks that repeat is withheld would pass without meaning if the
  // profile had never offered it.
  ASSERT_TRUE(offered.abilities.repeat);
  // REP is held back until the answers arrive, so that a terminal which ignores it cannot lose
  // characters meanwhile.
  EXPECT_FALSE(console::beforeFindings(offered).abilities.repeat);
  const console::ProbeFindings proven{Charset::kCp437, true};
  EXPECT_TRUE(console::withFindings(offered, proven, true).abilities.repeat);
  EXPECT_EQ(console::withFindings(offered, proven, true).charset, Charset::kCp437);
  // The last argument says whether the charset found may replace the chosen one. With false the
  // profile keeps its own, even though the findings name another.
  EXPECT_EQ(console::withFindings(offered, proven, false).charset, offered.charset)
      << "the operator's charset stands";
  // Empty findings stand for a terminal that never answered, and silence counts as REP not
  // working.
  EXPECT_FALSE(console::withFindings(offered, {}, true).abilities.repeat);
}

}  // namespace
