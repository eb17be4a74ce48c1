// The real paysetup in the terminals and locales an operator may have: what reaches the
// terminal in each character set and colour mode, and a terminal it cannot use.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/screen/screen.h"
#include "tests/support/main_screen_labels.h"
#include "tests/support/main_screen_layout.h"
#include "tests/support/strace_injection.h"
#include "tests/support/target_emulator.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/terminal_expectations.h"
#include "tests/support/terminal_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CellView;
using testing_support::expectTerminalRestored;
using testing_support::itemRow;
using testing_support::kItemCount;
using testing_support::kLabelColumn;
using testing_support::kLabelWidth;
using testing_support::kMarkerColumn;
using testing_support::TerminalSession;
using testing_support::hostkey::kDown;
using testing_support::hostkey::kEnter;
using testing_support::hostkey::kEsc;

using Environment = std::vector<std::pair<std::string, std::string>>;

// The layout's cells hold code page 437 bytes. These four need a rule of their own in
// showsInAscii, since an ASCII terminal can show none of them under its own number.
constexpr unsigned char kLightShade = 0xB0;
constexpr unsigned char kFullBlock = 0xDB;
constexpr unsigned char kUpArrow = 0x18;
constexpr unsigned char kDownArrow = 0x19;

// In code page 437 the line-drawing glyphs stand in one unbroken run. kLightShade (0xB0) lies
// below it and kFullBlock (0xDB) is the first byte past it, so neither is ever taken for a line.
bool isBoxLine(unsigned char glyph) {
  return glyph >= 0xB3 && glyph <= 0xDA;
}

// How an ASCII terminal with the DEC line set shows a cell of the main screen: ASCII as
// itself, the box lines and the shade through the line set (the emulator shows them as
// Unicode's), the arrows as ^ and v, the full block as a space in reverse video.
bool showsInAscii(const CellView& shown, const console::Cell& want) {
  // Glyph 0 counts as a space. The foreground of a blank cell can't be seen, so the last
  // comparison leaves it out; the program may send whichever colour is cheapest there.
  const bool blank = want.glyph == ' ' || want.glyph == 0;
  // Decided before the rest because the colours change places: a full block fills its cell with
  // its foreground, so a space must have that colour as its background. The comparison at the end
  // would look for want.background and reject it.
  if (want.glyph == kFullBlock) {
    return shown.glyph == U' ' && shown.background == want.foreground;
  }
  bool glyphOk = false;
  if (blank) {
    glyphOk = shown.glyph == U' ';
  } else if (want.glyph == kLightShade) {
    // The DEC line set has a single shade, which Unicode calls the medium one, so the light shade
    // can only arrive as U+2592.
    glyphOk = shown.glyph == U'\u2592';
  } else if (isBoxLine(want.glyph)) {
    // Any character of Unicode's box-drawing block will do: the line set has single lines only, so
    // a double line of the layout has no exact counterpart to ask for.
    glyphOk = shown.glyph >= 0x2500 && shown.glyph <= 0x257F;
  } else if (want.glyph == kUpArrow || want.glyph == kDownArrow) {
    glyphOk = shown.glyph == (want.glyph == kUpArrow ? U'^' : U'v');
  } else {
    // The limit of 0x80 keeps a code page 437 byte from being compared with the Unicode character
    // of the same number: 0x82 is é in the one and a control character in the other. A glyph
    // beyond ASCII that no branch above handles makes the cell fail.
    glyphOk = want.glyph < 0x80 && shown.glyph == want.glyph;
  }
  return glyphOk && shown.background == want.background &&
         (blank || shown.foreground == want.foreground);
}

// The probe asked where the charset is asked: é, the question; é, one REP, the question.
constexpr std::string_view kProbe = "\r\xC3\xA9\x1b[6n\r\xC3\xA9\x1b[1b\x1b[6n";

// Rows 1-24 of the main screen as the layout has them, the clock aside.
bool showsMainScreenInAscii(const TerminalSession& session) {
  // The time passed in is arbitrary, since the clock's cells are left out of the comparison below.
  const testing_support::ExpectedScreen layout = testing_support::mainScreenLayout("", "00:00:00");
  return testing_support::everyWindowCellButTheClock([&](int row, int column) {
    return showsInAscii(session.cell(row, column), layout.cell(row, column));
  });
}

// The bytes without CSI sequences and choices of a character set: the text written.
std::string textOf(const std::string& bytes) {
  // Two forms are removed: ESC [ with its parameters up to the final letter, and ESC ( or ESC )
  // with 0 or B, which choose the line set or ASCII. Text that was written in pieces with cursor
  // moves between them joins up again: "J", ESC [5C, "o" becomes "Jo".
  static const std::regex kSequence("\x1b(\\[[0-9;?]*[A-Za-z]|[()][0B])");
  return std::regex_replace(bytes, kSequence, "");
}

// The cast matters where char is signed: a byte such as 0xE9 would be negative there and pass as
// less than 0x80.
bool allSevenBit(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// The kinds of colour the SGR sequences in bytes set: "ansi" (30-37, 40-47), "bright"
// (90-97, 100-107), "256" (38;5;n, 48;5;n), "24bit" (38;2;r;g;b, 48;2;r;g;b).
std::set<std::string> colourForms(const std::string& bytes) {
  static const std::regex kSgr("\x1b\\[([0-9;]*)m");
  std::set<std::string> forms;
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), kSgr);
       it != std::sregex_iterator(); ++it) {
    std::vector<int> parameters;
    std::string text = (*it)[1].str();
    // The bound is <= so that an empty parameter at the end is read too, as the 0 it stands for:
    // "" gives {0}, "1;" gives {1, 0} and "0;38;5;11" gives {0, 38, 5, 11}. The last piece sets
    // start to size + 1, which ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
      const std::size_t end = std::min(text.find(';', start), text.size());
      parameters.push_back(end == start ? 0 : std::stoi(text.substr(start, end - start)));
      start = end + 1;
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      const int p = parameters[i];
      // The numbers after 38 or 48 belong to that colour and must be stepped over. In 38;5;34 the
      // 34 is a palette index, and read by itself it would count as "ansi". With the loop's own
      // step, i moves on by three for the indexed form and by five for r;g;b.
      if ((p == 38 || p == 48) && i + 1 < parameters.size()) {
        const bool indexed = parameters[i + 1] == 5;
        forms.insert(indexed ? "256" : "24bit");
        i += indexed ? 2 : 4;
      } else if ((p >= 30 && p <= 37) || (p >= 40 && p <= 47)) {
        forms.insert("ansi");
      } else if ((p >= 90 && p <= 97) || (p >= 100 && p <= 107)) {
        forms.insert("bright");
      }
    }
  }
  return forms;
}

// Both ends of the label in these colours.
bool labelIn(const TerminalSession& session, int item, int foreground, int background) {
  // The last column is looked at as well as the first, so a label recoloured only in part doesn't
  // yet count as drawn.
  for (const int column : {kLabelColumn, kLabelColumn + kLabelWidth - 1}) {
    const CellView cell = session.cell(itemRow(item), column);
    if (cell.foreground != foreground || cell.background != background) {
      return false;
    }
  }
  return true;
}

// True when exactly the highlighted item has the grey background and every other label the blue
// one. Items count from 1, so 0 asks for a menu with no highlight, which is how the main screen
// starts. The tests wait on this both for the screen to be drawn and for a key to have moved the
// highlight.
bool labelsReadable(const TerminalSession& session, int highlighted) {
  for (int item = 1; item <= kItemCount; ++item) {
    const int background = item == highlighted ? console::kLightGrey : console::kBlue;
    if (!labelIn(session, item, console::kYellow, background)) {
      return false;
    }
  }
  return true;
}

// Gives each test a door directory of its own, in which the program starts and leaves its
// credit.cnf. Sessions started within one test share that directory, so a later one finds what an
// earlier one saved.
class PaysetupTerminals : public ::testing::Test {
 protected:
  // root_ is a member and so exists before this body runs; the directory has to be there before a
  // session can start in it.
  PaysetupTerminals() { fs::create_directory(doorDirectory()); }

  // Returned by value so that a test can still change the encoding, the answering of queries or
  // argv before it starts the session. Standard error is captured so that an error message can be
  // read by itself, apart from what the terminal received.
  [[nodiscard]] TerminalSession::Options paysetup(Environment environment,
                                                  std::vector<std::string> arguments = {}) const {
    TerminalSession::Options options =
        testing_support::startIn(doorDirectory(), PAYSETUP_PATH, std::move(arguments));
    options.environment = std::move(environment);
    options.captureStandardError = true;
    return options;
  }

  // Empty when there is no credit.cnf, which is how a test tells that nothing was saved.
  [[nodiscard]] std::optional<std::string> savedConfig() const {
    return testing_support::fileContents(doorDirectory() / "credit.cnf");
  }

 private:
  [[nodiscard]] fs::path doorDirectory() const { return root_.path() / "door"; }

  testing_support::TemporaryDirectory root_{"paysetup-terminals"};
};

// ASSERT_TRUE needs a function that returns void, hence a helper without a result. A failure
// leaves only this helper: the test is marked as failed, but its body goes on with the next line.
void answerOk(TerminalSession& session) {
  ASSERT_TRUE(testing_support::confirmStart(session)) << session.screenText();
}

TEST_F(PaysetupTerminals, CodePage437LocaleOrOptionGetsRawCodePage437Bytes) {
  using Run = std::pair<Environment, std::vector<std::string>>;
  // The locale alone and the option alone must each be enough, so the same checks run once for
  // either.
  for (const auto& [environment, arguments] :
       std::vector<Run>{{{{"LC_ALL", "en_US.IBM437"}}, {}}, {{}, {"--charset=cp437"}}}) {
    TerminalSession session(paysetup(environment, arguments));
    answerOk(session);
    // The top of the label box and the backdrop's shade as single bytes (a run of one may
    // go out as the glyph and a REP).
    EXPECT_TRUE(session.waitUntil([&] {
      return session.received().find("\xDA\xC4") != std::string::npos &&
             session.received().find("\xB0") != std::string::npos;
    }));
    session.type(kEsc);
    EXPECT_EQ(session.waitForExit(), 0);
    // Looked for after the exit, so the whole session is covered. The first two bytes of the UTF-8
    // form are enough: E2 94 begins U+2500 to U+253F, the single lines among them, and E2 96
    // begins U+2580 to U+25BF, which holds the shades and the full block.
    EXPECT_EQ(session.received().find("\xE2\x94"), std::string::npos) << "no UTF-8 box lines";
    EXPECT_EQ(session.received().find("\xE2\x96"), std::string::npos) << "no UTF-8 shades";
  }
}

TEST_F(PaysetupTerminals, CLocaleAtASilentTerminalGetsOnlyAsciiAndTheWholeMainScreen) {
  TerminalSession::Options options = paysetup({{"LANG", "C"}});
  // With no answer to the probe the program learns nothing about the terminal's character set, so
  // what it sends next rests on the C locale alone.
  options.answersQueries = false;
  TerminalSession session(options);
  answerOk(session);
  EXPECT_TRUE(session.waitUntil([&] { return showsMainScreenInAscii(session); }))
      << session.screenText();
  EXPECT_TRUE(labelsReadable(session, 0));
  session.type(kEsc);
  EXPECT_EQ(session.waitForExit(), 0);
  const std::string received = session.received();
  // An ASSERT, because the next line cuts the probe off by its length and that is right only if it
  // stands at the very start. It has to be cut off: its two é are UTF-8 and would fail the check
  // for seven bits.
  ASSERT_EQ(received.find(kProbe), 0U) << "asked as behind a UTF-8 locale";
  EXPECT_TRUE(allSevenBit(received.substr(kProbe.size())));
  expectTerminalRestored(session);
}

TEST_F(PaysetupTerminals, CLocaleTakesTheCharsetTheTerminalShows) {
  for (const auto encoding : {testing_support::TerminalEncoding::kUtf8,
                              testing_support::TerminalEncoding::kOneBytePerCell}) {
    for (const char* locale : {"C", "POSIX"}) {
      TerminalSession::Options options = paysetup({{"LANG", locale}});
      options.encoding = encoding;
      TerminalSession session(options);
      answerOk(session);
      // The same upper left corner in either character set: U+250C as three bytes of UTF-8, or
      // 0xDA with the first horizontal line after it. The locale is the same in both cases, so
      // only the terminal's answers can make the difference.
      const std::string box =
          encoding == testing_support::TerminalEncoding::kUtf8 ? "\xE2\x94\x8C" : "\xDA\xC4";
      EXPECT_TRUE(session.waitUntil([&] {
        return session.received().find(box) != std::string::npos;
      })) << locale;
      session.type(kEsc);
      EXPECT_EQ(session.waitForExit(), 0);
    }
  }
}

TEST_F(PaysetupTerminals, LatinOneLocaleOrOptionEchoesTypedAccentsAsLatinOne) {
  using Run = std::pair<Environment, std::vector<std::string>>;
  for (const auto& [environment, arguments] :
       std::vector<Run>{{{{"LANG", "en_US.ISO-8859-1"}}, {}}, {{}, {"--charset=latin1"}}}) {
    TerminalSession session(paysetup(environment, arguments));
    answerOk(session);
    // Latin-1 has no box lines or shades, so the screen around the typed text must look just as it
    // does on an ASCII terminal.
    ASSERT_TRUE(session.waitUntil([&] { return showsMainScreenInAscii(session); }))
        << session.screenText();
    // Nothing is highlighted at first, so one Down reaches item 1 and Enter opens its field. The
    // marker > shows that the field is open; text typed earlier could still go to the menu.
    session.type(std::string(kDown) + std::string(kEnter));
    ASSERT_TRUE(session.waitUntil([&] {
      return session.cell(itemRow(1), kMarkerColumn).glyph == U'>';
    })) << session.screenText();
    const std::string typed = "J\xF6rg \xE9";
    session.type(typed);
    // Searched for without the control sequences, as the echo may have cursor moves or colours
    // between its characters.
    EXPECT_TRUE(session.waitUntil([&] {
      return textOf(session.received()).find(typed) != std::string::npos;
    })) << "echoed as the Latin-1 bytes it came as";
    session.type("\r");
    std::string toExit;
    // The highlight is still on item 1 after the field is closed, so kItemCount - 1 presses reach
    // the last item, the one that saves and leaves.
    for (int item = 1; item < kItemCount; ++item) {
      toExit += kDown;
    }
    session.type(toExit + std::string(kEnter));
    ASSERT_EQ(session.waitForExit(), 0) << session.screenText();
    EXPECT_EQ(session.bellCount(), 0);
    // The value may be drawn more than once, so every copy is taken out before the remainder is
    // checked. Each pass makes rest shorter, so the loop ends.
    std::string rest = textOf(session.received());
    for (std::size_t at = rest.find(typed); at != std::string::npos; at = rest.find(typed)) {
      rest.erase(at, typed.size());
    }
    EXPECT_TRUE(allSevenBit(rest)) << "nothing but the value beyond ASCII";
    const std::string saved = savedConfig().value_or("");
    // The file holds code page 437 whatever the terminal uses: ö comes in as 0xF6 and is saved as
    // 0x94, é as 0xE9 and is saved as 0x82. The first line is the value of item 1. With no file,
    // saved is empty and the comparison fails without an exception.
    EXPECT_EQ(saved.substr(0, saved.find('\r')), "J\x94rg \x82");
  }
}

// The forms are the exact set that colourForms must find, so a missing kind fails as well as an
// extra one. The name becomes part of the test's name, where GoogleTest takes only letters, digits
// and underscores and wants no duplicates.
struct ColourCase {
  const char* name;
  Environment environment;
  std::set<std::string> forms;
  std::vector<std::string> arguments = {};
};

// PaysetupTerminals is a plain fixture, so the parameter has to come from WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base.
class PaysetupColours : public PaysetupTerminals,
                        public ::testing::WithParamInterface<ColourCase> {};

TEST_P(PaysetupColours, SendsOnlyTheColoursTheTerminalTakesAndTheHighlightShows) {
  const ColourCase& c = GetParam();
  TerminalSession session(paysetup(c.environment, c.arguments));
  answerOk(session);
  ASSERT_TRUE(session.waitUntil([&] { return labelsReadable(session, 0); }))
      << session.screenText();
  session.type(kDown);
  EXPECT_TRUE(session.waitUntil([&] { return labelsReadable(session, 1); }))
      << session.screenText();
  session.type(kEsc);
  EXPECT_EQ(session.waitForExit(), 0);
  // The labels above show that the colours arrive; this shows how they were sent, from the first
  // byte to the restoring of the terminal.
  EXPECT_EQ(colourForms(session.received()), c.forms);
}

// COLORTERM=truecolor leads to 24-bit colour with xterm-256color but not with screen, which can
// inherit the variable from the terminal around it. The option outranks both variables: --colors=8
// brings a truecolor xterm down to "ansi", and --colors=16 adds "bright" on a Linux console.
INSTANTIATE_TEST_SUITE_P(
    Terminals, PaysetupColours,
    ::testing::Values(
        ColourCase{"GNU_screen_with_an_inherited_COLORTERM",
                   {{"TERM", "screen"}, {"COLORTERM", "truecolor"}},
                   {"256"}},
        ColourCase{"plain_xterm_as_PuTTY_sets_it", {{"TERM", "xterm"}}, {"256"}},
        ColourCase{"xterm_256_colours_as_the_VGA_indices", {{"TERM", "xterm-256color"}}, {"256"}},
        ColourCase{"Linux_console_with_eight_colours", {{"TERM", "linux"}}, {"ansi"}},
        ColourCase{
            "truecolor_xterm", {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}, {"24bit"}},
        ColourCase{
            "option_for_16_colours", {{"TERM", "linux"}}, {"ansi", "bright"}, {"--colors=16"}},
        ColourCase{"option_for_8_colours",
                   {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}},
                   {"ansi"},
                   {"--colors=8"}}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

// Only the highlighted item's label in reverse video.
bool highlightReversed(const TerminalSession& session, int highlighted) {
  // The comparison works both ways: the highlighted row must be reversed and the others must not
  // be. With 0 no row may be reversed.
  for (int item = 1; item <= kItemCount; ++item) {
    if (session.reverseVideo(itemRow(item), kLabelColumn) != (item == highlighted)) {
      return false;
    }
  }
  return true;
}

TEST_F(PaysetupTerminals, TerminalWithoutColoursNoColorOrOptionGetNoColourAndAReversedHighlight) {
  using Run = std::pair<Environment, std::vector<std::string>>;
  // Three separate reasons for no colour: a terminal type that has none, NO_COLOR even with
  // COLORTERM set beside it, and the option.
  for (const auto& [environment, arguments] :
       std::vector<Run>{{{{"TERM", "vt220"}}, {}},
                        {{{"NO_COLOR", "1"}, {"COLORTERM", "truecolor"}}, {}},
                        {{}, {"--colors=mono"}}}) {
    TerminalSession session(paysetup(environment, arguments));
    answerOk(session);
    ASSERT_TRUE(session.waitUntil([&] { return highlightReversed(session, 0); }))
        << session.screenText();
    session.type(kDown);
    EXPECT_TRUE(session.waitUntil([&] { return highlightReversed(session, 1); }));
    // A second step shows that item 1 loses its reverse video when the highlight moves on.
    session.type(kDown);
    EXPECT_TRUE(session.waitUntil([&] { return highlightReversed(session, 2); }));
    session.type(kEsc);
    EXPECT_EQ(session.waitForExit(), 0);
    // Reverse video is an SGR sequence as well, but colourForms passes over parameters that set no
    // colour, so the highlight doesn't count here.
    EXPECT_EQ(colourForms(session.received()), std::set<std::string>{}) << "no colour at all";
    expectTerminalRestored(session);
  }
}

TEST_F(PaysetupTerminals, ColoursOptionWinsOverNoColor) {
  TerminalSession session(paysetup({{"NO_COLOR", "1"}}, {"--colors=16"}));
  answerOk(session);
  EXPECT_TRUE(session.waitUntil([&] { return labelsReadable(session, 0); }));
  session.type(kEsc);
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(colourForms(session.received()), (std::set<std::string>{"ansi", "bright"}));
}

// There is no answerOk here: the program has to give up before it shows a start screen. Its one
// line of explanation goes to standard error, the terminal gets no byte, its settings stay as they
// were and no file appears.
TEST_F(PaysetupTerminals, TerminalWithoutCursorAddressingIsRefusedUntouched) {
  TerminalSession session(paysetup({{"TERM", "dumb"}}));
  EXPECT_EQ(session.waitForExit(), 1);
  EXPECT_EQ(session.bytesReceived(), 0U);
  const std::string error = session.standardError();
  EXPECT_NE(error.find("TERM=dumb"), std::string::npos) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  EXPECT_EQ(
      testing_support::termiosDifferences(session.initialSettings(), session.terminalSettings()),
      "");
  EXPECT_EQ(savedConfig(), std::nullopt);
}

// The cursor keys' part of xterm's smkx, and its rmkx; the mouse's SGR reports on and
// off. The numeric keypad's ESC = is never sent.
constexpr std::string_view kKeypadOn = "\x1b[?1h";
constexpr std::string_view kApplicationKeypad = "\x1b=";
constexpr std::string_view kKeypadOff = "\x1b[?1l\x1b>";
// Each pair is looked for as one run of bytes, so the order inside it counts too: reports on and
// then the SGR form on, and the reverse when they are switched off.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";

// Whether the last switch of a mode in bytes turned it on.
bool lastSwitchIsOn(const std::string& bytes, std::string_view on, std::string_view off) {
  // The last occurrence of each decides. On, off, on gives true and on, off gives false; with no
  // off at all a single on is enough, and with no on the answer is false.
  const std::size_t lastOn = bytes.rfind(on);
  const std::size_t lastOff = bytes.rfind(off);
  return lastOn != std::string::npos && (lastOff == std::string::npos || lastOff < lastOn);
}

bool modesOn(const TerminalSession& session) {
  // One copy of the bytes serves both questions, so they are answered for the same moment.
  const std::string bytes = session.received();
  return lastSwitchIsOn(bytes, kKeypadOn, kKeypadOff) && lastSwitchIsOn(bytes, kMouseOn, kMouseOff);
}

// Both switched on, and off again after the last time they were on.
void expectModesEnded(const TerminalSession& session) {
  const std::string bytes = session.received();
  EXPECT_NE(bytes.find(kKeypadOn), std::string::npos);
  EXPECT_NE(bytes.find(kMouseOn), std::string::npos);
  EXPECT_GT(bytes.rfind(kKeypadOff), bytes.rfind(kKeypadOn));
  EXPECT_GT(bytes.rfind(kMouseOff), bytes.rfind(kMouseOn));
}

// One way for a session to end. With signal 0 the keys are typed; otherwise the signal is sent and
// the keys are not used.
struct Ending {
  const char* name;
  std::string_view keys;
  int signal;
  int status;
};

TEST_F(PaysetupTerminals, KeypadTransmitAndMouseReportsBracketTheSessionOnEveryEnding) {
  // Up from a menu without a highlight goes to the last item, so Up and Enter save. A session
  // ended by a signal reports 128 plus its number: 143 for SIGTERM and 129 for SIGHUP.
  const std::array<Ending, 4> endings = {{
      {"Esc", kEsc, 0, 0},
      {"a save", "\x1b[A\r", 0, 0},
      {"SIGTERM", "", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", "", SIGHUP, 128 + SIGHUP},
  }};
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    TerminalSession session(paysetup({}));
    answerOk(session);
    ASSERT_TRUE(session.waitUntil([&] { return modesOn(session); }));
    EXPECT_LT(session.received().find(kKeypadOn), session.received().find("\x1b[2J"))
        << "keypad transmit before the first frame";
    if (ending.signal != 0) {
      session.sendSignal(ending.signal);
    } else {
      session.type(ending.keys);
    }
    EXPECT_EQ(session.waitForExit(), ending.status);
    expectModesEnded(session);
    expectTerminalRestored(session);
    EXPECT_EQ(session.received().find(kApplicationKeypad), std::string::npos);
  }
}

TEST_F(PaysetupTerminals, AStopSwitchesTheModesOffAndAContinueOnAgain) {
  TerminalSession session(paysetup({}));
  answerOk(session);
  ASSERT_TRUE(session.waitUntil([&] { return modesOn(session); }));
  session.sendSignal(SIGTSTP);
  // The stop has to be complete before the bytes are judged and before SIGCONT is sent; a signal
  // only asks for it, and the program may still be writing.
  ASSERT_TRUE(session.waitUntil([&] { return session.stopped(); }));
  expectModesEnded(session);
  session.sendSignal(SIGCONT);
  // modesOn goes by the last switch, so the sequences sent before the stop don't satisfy it once
  // the modes have been switched off: they have to be sent anew.
  EXPECT_TRUE(session.waitUntil([&] { return modesOn(session); }));
  session.type(kEsc);
  EXPECT_EQ(session.waitForExit(), 0);
  expectModesEnded(session);
}

TEST_F(PaysetupTerminals, ClicksAndTheWheelWorkTheMenuAndNoMouseLeavesTheMouseAlone) {
  TerminalSession session(paysetup({}));
  answerOk(session);
  ASSERT_TRUE(session.waitUntil([&] { return modesOn(session); }));
  // An SGR mouse report is button;column;row, with M for a press and m for a release. This one is
  // the left button at column 10, row 5.
  session.type("\x1b[<0;10;5M\x1b[<0;10;5m");  // item 2's label
  EXPECT_TRUE(session.waitUntil([&] { return labelsReadable(session, 2); }));
  // Button 65 is the wheel turned down. The pointer is still on item 2's row, yet the highlight
  // must go to item 3: the wheel moves it by one and doesn't pick what lies under the pointer.
  session.type("\x1b[<65;10;5M");
  EXPECT_TRUE(session.waitUntil([&] { return labelsReadable(session, 3); }));
  session.type("\x1b[<0;10;6M");  // item 3 again: Enter
  EXPECT_TRUE(
      session.waitUntil([&] { return session.cell(itemRow(3), kMarkerColumn).glyph == U'>'; }));
  session.type(std::string(kEnter) + std::string(kEsc));
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.bellCount(), 0);

  TerminalSession declined(paysetup({}, {"--no-mouse"}));
  answerOk(declined);
  ASSERT_TRUE(declined.waitUntil([&] { return labelsReadable(declined, 0); }));
  declined.type(kEsc);
  EXPECT_EQ(declined.waitForExit(), 0);
  // Cut short before the final h or l, so neither switching the mouse on nor switching it off may
  // appear. The keypad's sequence is still expected, as the option concerns the mouse alone.
  EXPECT_EQ(declined.received().find("\x1b[?1000"), std::string::npos);
  EXPECT_NE(declined.received().find(kKeypadOn), std::string::npos);
}

// The erase character the terminal has when paysetup starts, and the option key that
// the keys typed at putty-sco leave.
struct EraseCase {
  const char* name;
  std::string stty;  // none: a new terminal's, DEL
  std::string_view key;
};

TEST_F(PaysetupTerminals, TerminfoNamesTheKeysOfPuttysScoKeyboard) {
  // The option dialogue's first answer: "ab", Home (ESC [ H), Insert (ESC [ L) and
  // "x", End (ESC [ F), Left (ESC [ D) and DEL, which this keyboard sends for both
  // Backspace and Delete: the terminal's erase character says which.
  const std::array<EraseCase, 2> cases = {{
      {"erase DEL: Backspace", "", "xb"},
      {"erase ^H: Delete", "stty erase '^H'", "xa"},
  }};
  for (const EraseCase& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession::Options options = paysetup({{"TERM", "putty-sco"}});
    if (!c.stty.empty()) {
      // The shell sets the erase character on the session's own terminal before the program starts
      // and can read it. The first word of the command becomes $0 and the rest "$@", so a command
      // of several words, such as an emulator with the program, works too. exec puts the program
      // in the shell's place, so the exit status is the program's own.
      options.argv = {"/bin/sh", "-c", c.stty + "; exec \"$0\" \"$@\""};
      for (std::string& word : testing_support::targetCommand(PAYSETUP_PATH)) {
        options.argv.push_back(std::move(word));
      }
    }
    TerminalSession session(options);
    answerOk(session);
    session.type("\x1b[A\x1b[A\r");  // item 15
    ASSERT_TRUE(session.waitForText("Which Keyboard Key Will Choose This Option ?"))
        << session.screenText();
    // Insert makes x push the text along, so "ab" becomes "xab". End and Left then put the cursor
    // on b. DEL as Backspace takes the a before it and leaves "xb"; as Delete it takes the b
    // itself and leaves "xa".
    session.type("ab\x1b[H\x1b[Lx\x1b[F\x1b[D\x7f\r");
    session.type("\r\r\r\r\r");  // the other answers, and Yes
    ASSERT_TRUE(session.waitUntil([&] { return labelsReadable(session, 15); }))
        << session.screenText();
    session.type("\x1b[B\r");  // item 16 saves
    ASSERT_EQ(session.waitForExit(), 0) << session.screenText();
    EXPECT_EQ(session.bellCount(), 0);
    const std::vector<std::string> lines = [&] {
      std::vector<std::string> split;
      const std::string saved = savedConfig().value_or("");
      for (std::size_t at = 0; at < saved.size();) {
        // The smaller of the two ends the last piece at the file's end if no CR LF follows it.
        // "a\r\nb\r\n" gives "a" and "b", with no empty line after them.
        const std::size_t end = std::min(saved.find("\r\n", at), saved.size());
        split.push_back(saved.substr(at, end - at));
        at = end + 2;
      }
      return split;
    }();
    // The file starts with 16 settings, at indices 0 to 15, so index 16 is the first line of the
    // first option, its key. A shorter file has to stop the test here, before the index is used.
    ASSERT_GT(lines.size(), 16U);
    EXPECT_EQ(lines[16], c.key) << "the option's key";
  }
}

TEST_F(PaysetupTerminals, MalformedAndUnknownSequencesTypedIntoAFieldNeverReachTheFile) {
  TerminalSession session(paysetup({}));
  answerOk(session);
  session.type(std::string(kDown) + std::string(kEnter));
  ASSERT_TRUE(session.waitUntil([&] {
    return session.cell(itemRow(1), kMarkerColumn).glyph == U'>';
  })) << session.screenText();
  // A mouse report with negative places, and two keys of a keyboard mode no table
  // knows (PuTTY's VT100+ F9 and an unknown vt220 number): each of these beeps.
  session.type("Pat Sysop\x1b[<0;-5;-5M\x1bOX\x1b[99~\r");
  std::string toSave;
  for (int item = 1; item < kItemCount; ++item) {
    toSave += kDown;
  }
  session.type(toSave + std::string(kEnter));
  ASSERT_EQ(session.waitForExit(), 0) << session.screenText();
  // The two unknown keys ring once each and the mouse report doesn't, so three sequences make two
  // bells. The saved name then shows that no tail of them, such as "OX" or "99~", was taken as
  // text.
  EXPECT_EQ(session.bellCount(), 2);
  const std::string saved = savedConfig().value_or("");
  EXPECT_EQ(saved.substr(0, saved.find('\r')), "Pat Sysop");
}

TEST_F(PaysetupTerminals, AUtf8TerminalAnswersTheProbeAndKeepsUtf8) {
  TerminalSession session(paysetup({}));
  answerOk(session);
  ASSERT_TRUE(session.waitUntil([&] { return labelsReadable(session, 0); }));
  session.type(kEsc);
  EXPECT_EQ(session.waitForExit(), 0);
  const std::string bytes = session.received();
  // The cursor's column gives the answers. At a UTF-8 terminal é fills one cell and the first
  // report says column 2; where each byte has a cell it says 3. After the second é a REP that is
  // obeyed puts the cursor one column further on than the first report.
  EXPECT_EQ(bytes.find(kProbe), 0U) << "asked before anything else";
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos) << "the first frame covers it";
  EXPECT_NE(bytes.find("\xE2\x94\x8C"), std::string::npos) << "UTF-8 box lines";
  EXPECT_EQ(session.bellCount(), 0) << "the answer was no key";
}

// The first wait for input is the wait for the probe's answers: a program killed there
// has painted the start screen already, over the probe's glyphs.
TEST_F(PaysetupTerminals, TheStartScreenIsPaintedBeforeTheProbesAnswersAreWaitedFor) {
  const std::string strace = testing_support::workingStrace(PAYSETUP_PATH);
  if (strace.empty()) {
    GTEST_SKIP() << "strace is missing or cannot trace here";
  }
  TerminalSession::Options options = paysetup({testing_support::kNoLeakCheckUnderTrace});
  // strace kills the program at its first select or pselect6, so the emulator is left with exactly
  // what was written before the first wait. If the start screen were painted after that wait, it
  // would be missing here.
  options.argv = testing_support::tracedCommand(
      strace, "select,pselect6", "select,pselect6:signal=SIGKILL:when=1", PAYSETUP_PATH);
  TerminalSession session(options);
  // Also proves that the kill took place: a program that never came to such a wait would end in
  // some other way.
  EXPECT_EQ(session.waitForExit(), 128 + SIGKILL);
  EXPECT_EQ(session.received().find(kProbe), 0U);
  EXPECT_NE(session.screenText().find("Type 'OK' , in all caps, to continue"), std::string::npos)
      << session.screenText();
  EXPECT_EQ(session.screenText().find("\xC3\xA9"), std::string::npos) << "no probe glyph left";
}

TEST_F(PaysetupTerminals, AOneBytePerCellTerminalBehindAUtf8LocaleGetsCodePage437BothWays) {
  TerminalSession::Options options = paysetup({});
  options.encoding = testing_support::TerminalEncoding::kOneBytePerCell;
  TerminalSession session(options);
  ASSERT_TRUE(
      session.waitUntil([&] { return session.received().find("Type 'OK'") != std::string::npos; }));
  session.type("OK\r");
  // The locale says UTF-8, so only the terminal's answers can have led to these single bytes.
  ASSERT_TRUE(session.waitUntil([&] {
    return session.received().find("\xDA\xC4") != std::string::npos;
  })) << "the label box's top in code page 437 bytes (its run may go out as a REP)";
  session.type(std::string(kDown) + std::string(kEnter));
  ASSERT_TRUE(session.waitUntil([&] {
    return session.cell(itemRow(1), kMarkerColumn).glyph == U'>';
  })) << session.screenText();
  session.type("Jos\x82\r");  // é as code page 437
  std::string toExit;
  for (int item = 1; item < kItemCount; ++item) {
    toExit += kDown;
  }
  session.type(toExit + std::string(kEnter));
  ASSERT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.received().find("\xE2\x94"), std::string::npos) << "no UTF-8 box lines";
  EXPECT_EQ(session.bellCount(), 0);
  const std::string saved = savedConfig().value_or("");
  // The byte typed is the byte saved, since this terminal and the file use the same code page. Had
  // the input been read as UTF-8, a lone 0x82 would not have been a character.
  EXPECT_EQ(saved.substr(0, saved.find('\r')), "Jos\x82");
}

TEST_F(PaysetupTerminals, ATerminalThatNeverAnswersKeepsTheLocaleAndWhatWasTypedMeanwhile) {
  TerminalSession::Options options = paysetup({});
  options.answersQueries = false;
  TerminalSession session(options);
  // Typing waits until the probe has arrived, which puts the keys in the time when an answer is
  // expected. They are typed only once, so the main screen can appear only if they were kept.
  ASSERT_TRUE(session.waitUntil([&] { return session.received().find(kProbe) == 0; }));
  session.type("OK\r");  // while the program still waits for the answer
  ASSERT_TRUE(session.waitUntil([&] { return labelsReadable(session, 0); }))
      << session.screenText();
  session.type(kEsc);
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_NE(session.received().find("\xE2\x94\x8C"), std::string::npos) << "UTF-8 stands";
}

TEST_F(PaysetupTerminals, NoProbeWithACharsetOptionAndNothingToProveAtTheLinuxConsoleOrLatinOne) {
  using Run = std::pair<Environment, std::vector<std::string>>;
  // The option by itself need not silence the program: in the next test --charset=latin1 still
  // brings a question about REP. So the first run names TERM=screen as well, and neither question
  // may be asked.
  for (const auto& [environment, arguments] :
       std::vector<Run>{{{{"TERM", "screen"}}, {"--charset=utf8"}},
                        {{{"TERM", "linux"}}, {}},
                        {{{"TERM", "screen"}, {"LANG", "de_DE.ISO-8859-1"}}, {}}}) {
    TerminalSession session(paysetup(environment, arguments));
    answerOk(session);
    session.type(kEsc);
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(session.received().find("\x1b[6n"), std::string::npos);
  }
}

TEST_F(PaysetupTerminals, WithACharsetOptionOnlyRepIsAskedAndInTheCharsetsOwnBytes) {
  TerminalSession session(paysetup({}, {"--charset=latin1"}));
  answerOk(session);
  ASSERT_TRUE(session.waitUntil([&] { return showsMainScreenInAscii(session); }));
  session.type(kEsc);
  EXPECT_EQ(session.waitForExit(), 0);
  // The character set is settled by the option, so the question about é is replaced by one with a
  // plain e, which takes one cell in any of them. Column 2 and then column 3 in the answers mean
  // that REP works.
  const std::string_view probe = "\re\x1b[6n\re\x1b[1b\x1b[6n";
  const std::string received = session.received();
  ASSERT_EQ(received.find(probe), 0U);
  // The probe contains a REP of its own, ESC [1b, so it is cut off first; otherwise the search
  // would succeed even if the screen were drawn without any.
  EXPECT_TRUE(std::regex_search(received.substr(probe.size()), std::regex("\x1b\\[[0-9]+b")))
      << "the terminal repeats, so the runs go out as REP";
}

}  // namespace
