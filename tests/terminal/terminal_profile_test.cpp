// The decisions made once at start from the environment and the terminfo entry: the
// character set from the locale, the colours, back-colour erase, line drawing and the
// refusal of a terminal without cursor addressing.
#include "console/terminal/terminal_profile.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "console/terminal/charset_probe.h"

namespace {

using console::Charset;
using console::ColorMode;
using console::LineDrawing;
using console::LocaleSettings;
using console::TerminalSettings;
using console::TerminfoEntry;

constexpr std::nullopt_t kUnset = std::nullopt;

struct CharsetCase {
  const char* name;
  std::optional<Charset> requested;
  LocaleSettings locale;
  Charset want;
};

TEST(TerminalProfile, CharsetFromTheOptionOrTheLocale) {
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
    EXPECT_EQ(console::chooseCharset(c.requested, c.locale), c.want) << c.name;
  }
}

TerminfoEntry entry(int colors, bool directColor = false) {
  TerminfoEntry e;
  e.colors = colors;
  e.directColor = directColor;
  e.cursorAddressing = true;
  return e;
}

struct ColorCase {
  const char* name;
  std::optional<ColorMode> requested;
  TerminalSettings terminal;
  ColorMode want;
};

TEST(TerminalProfile, ColoursFromTheOptionTermColortermAndTerminfo) {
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
    const TerminalSettings terminal{c.term, kUnset, false, entry(c.colors)};
    EXPECT_EQ(console::chooseColors(std::nullopt, terminal), c.want) << c.term;
  }
}

TEST(TerminalProfile, BackColourEraseAndCursorAddressingComeFromTerminfo) {
  TerminalSettings screen{"screen", kUnset, true, entry(8)};
  EXPECT_FALSE(console::chooseBackColorErase(screen)) << "even inside tmux";
  screen.terminfo->backColorErase = true;
  EXPECT_TRUE(console::chooseBackColorErase(screen));
  const TerminalSettings unknown{"foot-extra", kUnset, false, std::nullopt};
  EXPECT_TRUE(console::chooseBackColorErase(unknown));

  EXPECT_FALSE(console::cannotAddressCursor(screen));
  EXPECT_FALSE(console::cannotAddressCursor(unknown)) << "an unknown terminal is never refused";
  EXPECT_FALSE(console::cannotAddressCursor(TerminalSettings{}));
  const TerminalSettings dumb{"dumb", kUnset, false, TerminfoEntry{}};
  EXPECT_TRUE(console::cannotAddressCursor(dumb));
}

TEST(TerminalProfile, LineDrawingWhereAcscOffersEveryLineAndTheCheckerboard) {
  TerminalSettings terminal{"xterm", kUnset, false, entry(8)};
  terminal.terminfo->alternateCharacters = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  EXPECT_EQ(console::chooseLineDrawing(terminal), LineDrawing::kDecGraphics);
  terminal.terminfo->alternateCharacters = "aajjkkllmmnnqqttuuvvwwx+";  // x shows as +
  EXPECT_EQ(console::chooseLineDrawing(terminal), LineDrawing::kAsciiLines);
  terminal.terminfo->alternateCharacters = "";
  EXPECT_EQ(console::chooseLineDrawing(terminal), LineDrawing::kAsciiLines);
  terminal.terminfo.reset();
  EXPECT_EQ(console::chooseLineDrawing(terminal), LineDrawing::kDecGraphics);
}

// The entries as infocmp shows them: xterm's, GNU screen's and the Linux console's.
TerminfoEntry xtermEntry() {
  TerminfoEntry e = entry(8);
  e.repeat = "%p1%c\x1b[%p2%{1}%-%db";
  e.eraseCharacters = "\x1b[%p1%dX";
  e.columnAddress = "\x1b[%i%p1%dG";
  e.rowAddress = "\x1b[%i%p1%dd";
  e.enterLineSet = "\x1b(0";
  e.exitLineSet = "\x1b(B";
  e.autoMargins = true;
  e.wrapsAfterLastColumn = true;
  return e;
}

TerminfoEntry screenEntry() {
  TerminfoEntry e = xtermEntry();
  e.repeat.clear();
  e.eraseCharacters.clear();
  e.enterLineSet = "\x0e";
  e.exitLineSet = "\x0f";
  e.enableLineSet = "\x1b(B\x1b)0";
  return e;
}

TEST(TerminalProfile, AbilitiesOnlyWhereTheEntryHasThemInTheFormSent) {
  using console::TerminalAbilities;
  struct Case {
    const char* name;
    std::optional<TerminfoEntry> terminfo;
    TerminalAbilities want;
  };
  TerminfoEntry otherRepeat = xtermEntry();
  otherRepeat.repeat = "%p1%c\x1b[%p2%db";  // a count of all, not of the more
  TerminfoEntry noNewlineGlitch = xtermEntry();
  noNewlineGlitch.wrapsAfterLastColumn = false;
  TerminfoEntry linuxConsole = screenEntry();
  linuxConsole.eraseCharacters = "\x1b[%p1%dX";
  linuxConsole.enableLineSet = "\x1b)0";
  const std::array<Case, 6> cases = {{
      {"xterm",
       xtermEntry(),
       {.repeat = true, .eraseCharacters = true, .autoWrap = true, .columnAndRowAddress = true}},
      {"screen: no rep or ech, the lines as G1",
       screenEntry(),
       {.autoWrap = true, .columnAndRowAddress = true, .shiftedLineSet = true}},
      {"linux: enacs designates G1",
       linuxConsole,
       {.eraseCharacters = true,
        .autoWrap = true,
        .columnAndRowAddress = true,
        .shiftedLineSet = true}},
      {"rep in another form is not used",
       otherRepeat,
       {.eraseCharacters = true, .autoWrap = true, .columnAndRowAddress = true}},
      {"am without xenl: no autowrap",
       noNewlineGlitch,
       {.repeat = true, .eraseCharacters = true, .columnAndRowAddress = true}},
      {"no entry: none", std::nullopt, {}},
  }};
  for (const Case& c : cases) {
    const TerminalSettings terminal{"xterm", kUnset, false, c.terminfo};
    EXPECT_EQ(console::chooseAbilities(terminal), c.want) << c.name;
  }
}

TEST(TerminalProfile, OptionValues) {
  EXPECT_EQ(console::parseCharset("utf8"), Charset::kUtf8);
  EXPECT_EQ(console::parseCharset("cp437"), Charset::kCp437);
  EXPECT_EQ(console::parseCharset("ascii"), Charset::kAscii);
  EXPECT_EQ(console::parseCharset("latin1"), Charset::kLatin1);
  EXPECT_EQ(console::parseCharset("UTF-8"), std::nullopt);
  EXPECT_EQ(console::parseColorMode("mono"), ColorMode::kMono);
  EXPECT_EQ(console::parseColorMode("8"), ColorMode::k8);
  EXPECT_EQ(console::parseColorMode("16"), ColorMode::k16);
  EXPECT_EQ(console::parseColorMode("256"), ColorMode::k256);
  EXPECT_EQ(console::parseColorMode("24bit"), ColorMode::k24Bit);
  EXPECT_EQ(console::parseColorMode("truecolor"), std::nullopt);
}

TEST(CharsetProbe, AskedOnlyBehindAUtf8LocaleWithoutTheOptionAndNotAtTheLinuxConsole) {
  const TerminalSettings xterm{"xterm-256color", kUnset, false, entry(256)};
  const TerminalSettings linux{"linux", kUnset, false, entry(8)};
  EXPECT_TRUE(console::wantsCharsetProbe({}, Charset::kUtf8, xterm));
  EXPECT_TRUE(console::wantsCharsetProbe({}, Charset::kUtf8, TerminalSettings{}));
  EXPECT_FALSE(console::wantsCharsetProbe(console::TerminalRequests{Charset::kUtf8, kUnset},
                                          Charset::kUtf8, xterm));
  EXPECT_FALSE(console::wantsCharsetProbe({}, Charset::kLatin1, xterm));
  EXPECT_FALSE(console::wantsCharsetProbe({}, Charset::kAscii, xterm));
  EXPECT_FALSE(console::wantsCharsetProbe({}, Charset::kUtf8, linux));
}

TEST(CharsetProbe, TheAnswerIsTakenOutOfTheTypedBytesAndTellsTheCharset) {
  const console::ProbeReading mixed = console::readProbeAnswer("ab\x1b[12;3Rc");
  EXPECT_EQ(mixed.column, 3);
  EXPECT_EQ(mixed.input, "abc");
  const console::ProbeReading cut = console::readProbeAnswer("x\x1b[12;");
  EXPECT_EQ(cut.column, std::nullopt);
  EXPECT_EQ(cut.input, "x\x1b[12;");
  EXPECT_EQ(console::charsetOfProbeAnswer(2), Charset::kUtf8);
  EXPECT_EQ(console::charsetOfProbeAnswer(3), Charset::kCp437);
  EXPECT_EQ(console::charsetOfProbeAnswer(1), std::nullopt);
  EXPECT_EQ(console::charsetOfProbeAnswer(5), std::nullopt);
}

}  // namespace
