// The real paysetup in the terminals and locales an operator may have: what reaches the
// terminal in each character set and colour mode, and a terminal it cannot use.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "tests/support/main_screen_labels.h"
#include "tests/support/main_screen_layout.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/terminal_expectations.h"
#include "tests/support/terminal_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CellView;
using testing_support::expectTerminalRestored;
using testing_support::TerminalSession;
using testing_support::hostkey::kDown;
using testing_support::hostkey::kEnter;
using testing_support::hostkey::kEsc;

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs the real program in a TerminalSession under a chosen environment and arguments, then judges
// it twice: by the cells the emulator shows and by the raw bytes it received. The fixture gives
// each run its options and working directory. Tests that reach the main screen first call
// answerOk(), then wait for the drawing before they type. Checks on the whole byte stream come
// after waitForExit(), so that they cover the closing output too.
constexpr int kFirstItemRow = 4;
constexpr int kLabelColumn = 4;
constexpr int kLabelWidth = 31;
constexpr int kMarkerColumn = 37;
constexpr int kItemCount = 16;

// Code page 437 codes, the form in which the expected layout holds its glyphs. The emulator's
// cells hold Unicode, so the two can be compared directly only below 0x80.
constexpr unsigned char kLightShade = 0xB0;
constexpr unsigned char kFullBlock = 0xDB;
constexpr unsigned char kUpArrow = 0x18;
constexpr unsigned char kDownArrow = 0x19;

// The box lines fill this range without a gap: the shades end at 0xB2 and the full block starts at
// 0xDB.
bool isBoxLine(unsigned char glyph) {
  return glyph >= 0xB3 && glyph <= 0xDA;
}

// How an ASCII terminal with the DEC line set shows a cell of the main screen: ASCII as
// itself, the box lines and the shade through the line set (the emulator shows them as
// Unicode's), the arrows as ^ and v, the full block as a space in reverse video.
bool showsInAscii(const CellView& shown, const console::Cell& want) {
  // A cell with glyph 0 must look like a space.
  const bool blank = want.glyph == ' ' || want.glyph == 0;
  // Reverse video puts the wanted foreground into the shown background, so this case returns
  // before the ordinary colour comparison, which would fail it.
  if (want.glyph == kFullBlock) {
    return shown.glyph == U' ' && shown.background == want.foreground;
  }
  bool glyphOk = false;
  if (blank) {
    glyphOk = shown.glyph == U' ';
  } else if (want.glyph == kLightShade) {
    // The line set has a single shade, which Unicode has as the medium one, U+2592, although the
    // wanted glyph is the light shade.
    glyphOk = shown.glyph == U'\u2592';
  } else if (isBoxLine(want.glyph)) {
    // Any Unicode box line will do, because the line set has no double lines to match those of
    // code page 437.
    glyphOk = shown.glyph >= 0x2500 && shown.glyph <= 0x257F;
  } else if (want.glyph == kUpArrow || want.glyph == kDownArrow) {
    glyphOk = shown.glyph == (want.glyph == kUpArrow ? U'^' : U'v');
  } else {
    // Other glyphs from 0x80 up fail here, so a new one on the main screen needs a case of its own
    // above.
    glyphOk = want.glyph < 0x80 && shown.glyph == want.glyph;
  }
  // The foreground of a blank cannot be seen, so it is not compared; the background is.
  return glyphOk && shown.background == want.background &&
         (blank || shown.foreground == want.foreground);
}

// Rows 1-24 of the main screen as the layout has them, the clock aside.
bool showsMainScreenInAscii(const TerminalSession& session) {
  // The time given here does not matter, since the comparison leaves out the clock's cells.
  const testing_support::ExpectedScreen layout = testing_support::mainScreenLayout("", "00:00:00");
  return testing_support::everyWindowCellButTheClock([&](int row, int column) {
    return showsInAscii(session.cell(row, column), layout.cell(row, column));
  });
}

bool allSevenBit(std::string_view bytes) {
  // Without the cast, a platform with signed char would see 0xE2 as a negative number and count it
  // as below 0x80.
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
    // The loop also runs when start equals the size, so an empty list, as in ESC [ m, gives one
    // parameter, and a closing semicolon gives one more.
    for (std::size_t start = 0; start <= text.size();) {
      const std::size_t end = std::min(text.find(';', start), text.size());
      // An empty parameter means 0 in SGR; it is handled here because std::stoi throws on an empty
      // string.
      parameters.push_back(end == start ? 0 : std::stoi(text.substr(start, end - start)));
      start = end + 1;
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      const int p = parameters[i];
      if ((p == 38 || p == 48) && i + 1 < parameters.size()) {
        const bool indexed = parameters[i + 1] == 5;
        forms.insert(indexed ? "256" : "24bit");
        // Skips the operands of the extended colour, so they are not taken for colours themselves:
        // in 38;5;34 the 34 is a palette index and must not add "ansi". The indexed form has two
        // more parameters, the other has four.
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

// Items 1 to 14 stand on rows 4 to 17. Row 18 is left out, so items 15 and 16 stand on rows 19 and
// 20.
int itemRow(int item) {
  return item <= 14 ? item + kFirstItemRow - 1 : item + kFirstItemRow;
}

// Both ends of the label in these colours.
bool labelIn(const TerminalSession& session, int item, int foreground, int background) {
  // Columns 4 and 34. A highlight bar that starts in the right place but stops short fails at the
  // second.
  for (const int column : {kLabelColumn, kLabelColumn + kLabelWidth - 1}) {
    const CellView cell = session.cell(itemRow(item), column);
    if (cell.foreground != foreground || cell.background != background) {
      return false;
    }
  }
  return true;
}

// Items count from 1, so a highlighted value of 0 matches none and asks for a screen without a
// highlight. The text stays yellow either way; the background alone tells the highlighted label
// from the others.
bool labelsReadable(const TerminalSession& session, int highlighted) {
  for (int item = 1; item <= kItemCount; ++item) {
    const int background = item == highlighted ? console::kLightGrey : console::kBlue;
    if (!labelIn(session, item, console::kYellow, background)) {
      return false;
    }
  }
  return true;
}

// GoogleTest builds a new fixture for each test, so each gets its own temporary directory and a
// credit.cnf saved by one test is not seen by another.
class PaysetupTerminals : public ::testing::Test {
 protected:
  // root_ is a member, so its directory exists before this body creates "door" inside it.
  PaysetupTerminals() { fs::create_directory(doorDirectory()); }

  [[nodiscard]] TerminalSession::Options paysetup(Environment environment,
                                                  std::vector<std::string> arguments = {}) const {
    TerminalSession::Options options;
    // The program's path has to be the first element; the test's arguments follow it.
    options.argv = {PAYSETUP_PATH};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.workingDirectory = doorDirectory();
    options.environment = std::move(environment);
    options.captureStandardError = true;
    return options;
  }

  [[nodiscard]] std::optional<std::string> savedConfig() const {
    return testing_support::fileContents(doorDirectory() / "credit.cnf");
  }

 private:
  [[nodiscard]] fs::path doorDirectory() const { return root_.path() / "door"; }

  testing_support::TemporaryDirectory root_{"paysetup-terminals"};
};

// A fatal assertion needs a function returning void, and it leaves just this helper: the calling
// test goes on after a failure here.
void answerOk(TerminalSession& session) {
  ASSERT_TRUE(testing_support::confirmStart(session)) << session.screenText();
}

TEST_F(PaysetupTerminals, CodePage437LocaleOrOptionGetsRawCodePage437Bytes) {
  using Run = std::pair<Environment, std::vector<std::string>>;
  // The first run asks for the character set by locale alone, the second by option alone, so each
  // way must work without the other.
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
    // E2 94 starts the UTF-8 form of common box lines, and E2 96 that of the shades and blocks.
    // The search comes after the exit, so it covers all the output.
    EXPECT_EQ(session.received().find("\xE2\x94"), std::string::npos) << "no UTF-8 box lines";
    EXPECT_EQ(session.received().find("\xE2\x96"), std::string::npos) << "no UTF-8 shades";
  }
}

TEST_F(PaysetupTerminals, CLocaleGetsOnlyAsciiAndTheWholeMainScreen) {
  TerminalSession session(paysetup({{"LANG", "C"}}));
  answerOk(session);
  EXPECT_TRUE(session.waitUntil([&] { return showsMainScreenInAscii(session); }))
      << session.screenText();
  EXPECT_TRUE(labelsReadable(session, 0));
  session.type(kEsc);
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(allSevenBit(session.received()));
  expectTerminalRestored(session);
}

TEST_F(PaysetupTerminals, LatinOneLocaleTakesTypedAccentsAsCodePage437) {
  TerminalSession session(paysetup({{"LANG", "en_US.ISO-8859-1"}}));
  answerOk(session);
  ASSERT_TRUE(session.waitUntil([&] { return showsMainScreenInAscii(session); }))
      << session.screenText();
  // The first Down puts the highlight on item 1 and Enter opens it. The wait for the '>' marker
  // keeps the name from being typed before the field is open.
  session.type(std::string(kDown) + std::string(kEnter));
  ASSERT_TRUE(session.waitUntil([&] {
    return session.cell(itemRow(1), kMarkerColumn).glyph == U'>';
  })) << session.screenText();
  // 0xE9 is the Latin-1 e with an acute accent. It must be saved as 0x82, its code page 437 code.
  session.type("Jos\xE9\r");
  // Fifteen Downs lead from item 1 to item 16, where Enter ends the program.
  std::string toExit;
  for (int item = 1; item < kItemCount; ++item) {
    toExit += kDown;
  }
  session.type(toExit + std::string(kEnter));
  ASSERT_EQ(session.waitForExit(), 0) << session.screenText();
  EXPECT_EQ(session.bellCount(), 0);
  // The accent was typed as an eight-bit byte, but what the program draws must still be seven-bit.
  EXPECT_TRUE(allSevenBit(session.received()));
  // If no file was saved, the empty text makes the comparison below fail. Just the part before the
  // first carriage return is compared.
  const std::string saved = savedConfig().value_or("");
  EXPECT_EQ(saved.substr(0, saved.find('\r')), "Jos\x82");
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The arguments come last with a default, so most cases can leave them out.
struct ColourCase {
  const char* name;
  Environment environment;
  std::set<std::string> forms;
  std::vector<std::string> arguments = {};
};

// PaysetupTerminals is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class PaysetupColours : public PaysetupTerminals,
                        public ::testing::WithParamInterface<ColourCase> {};

TEST_P(PaysetupColours, SendsOnlyTheColoursTheTerminalTakesAndTheHighlightShows) {
  const ColourCase& c = GetParam();
  TerminalSession session(paysetup(c.environment, c.arguments));
  answerOk(session);
  // The same colour indices are expected in every case, however the colours were sent, so fewer
  // colours must not cost the labels their yellow or the highlight its background.
  ASSERT_TRUE(session.waitUntil([&] { return labelsReadable(session, 0); }))
      << session.screenText();
  session.type(kDown);
  EXPECT_TRUE(session.waitUntil([&] { return labelsReadable(session, 1); }))
      << session.screenText();
  session.type(kEsc);
  EXPECT_EQ(session.waitForExit(), 0);
  // The sets must be equal: a form that was expected but not sent fails just as an extra one does.
  // With --colors=16 both "ansi" and "bright" have to appear.
  EXPECT_EQ(colourForms(session.received()), c.forms);
}

// COLORTERM=truecolor gives 24-bit colour under xterm-256color but is not believed under screen.
// The --colors option outweighs both variables: the last case has a truecolor environment and
// still gets "ansi" alone.
INSTANTIATE_TEST_SUITE_P(
    Terminals, PaysetupColours,
    ::testing::Values(
        ColourCase{"GNU_screen_with_an_inherited_COLORTERM",
                   {{"TERM", "screen"}, {"COLORTERM", "truecolor"}},
                   {"ansi"}},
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

TEST_F(PaysetupTerminals, TerminalWithoutCursorAddressingIsRefusedUntouched) {
  TerminalSession session(paysetup({{"TERM", "dumb"}}));
  EXPECT_EQ(session.waitForExit(), 1);
  // Not one byte may go out, not even a reset, as this terminal could show it as text.
  EXPECT_EQ(session.bytesReceived(), 0U);
  const std::string error = session.standardError();
  EXPECT_NE(error.find("TERM=dumb"), std::string::npos) << error;
  // One newline means the error is a single line.
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  // An empty text means that the terminal settings at the end equal those at the start.
  EXPECT_EQ(
      testing_support::termiosDifferences(session.initialSettings(), session.terminalSettings()),
      "");
  EXPECT_EQ(savedConfig(), std::nullopt);
}

}  // namespace
