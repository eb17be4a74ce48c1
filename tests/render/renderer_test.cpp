// The renderer's bytes fed into a terminal emulator must leave it showing the screen
// model cell for cell, at the output costs a slow link can bear.
#include "console/render/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <utility>

#include "console/base/cp437.h"
#include "editor/main_screen.h"
#include "tests/support/editor_scenario.h"
#include "tests/support/emulated_terminal.h"
#include "tests/support/terminal_level.h"

namespace {

using console::Cell;
using console::Charset;
using console::ColorMode;
using console::kColumns;
using console::kRows;
using console::LineDrawing;
using console::Renderer;
using console::RenderOptions;
using console::Screen;
using testing_support::describe;
using testing_support::EmulatedTerminal;
using testing_support::showsAs;

bool isBlank(unsigned char glyph) {
  return glyph == ' ' || glyph == 0;
}

constexpr unsigned char kFullBlock = 0xDB;

bool isPrintableAscii(char32_t c) {
  return c >= U' ' && c <= U'~';
}

// What an ASCII terminal may show for a code: ASCII itself; the box lines as the DEC
// set's lines (libvterm shows them as Unicode's) or + - | =; the shades as its
// checkerboard or any ASCII; the full block as a space (in its colour, see
// differences); anything else as some printable ASCII.
bool asciiStandInFits(unsigned char code, char32_t shown, LineDrawing lines) {
  const bool dec = lines == LineDrawing::kDecGraphics;
  if (code >= 0x20 && code < 0x7F) {
    return shown == code;
  }
  if (code == kFullBlock || code == 0) {
    return shown == U' ';
  }
  if (code >= 0xB3 && code <= 0xDA) {
    return dec ? shown >= 0x2500 && shown <= 0x257F
               : std::u32string_view(U"+-|=").find(shown) != std::u32string_view::npos;
  }
  if (code >= 0xB0 && code <= 0xB2 && dec) {
    return shown == U'\u2592';
  }
  return isPrintableAscii(shown);
}

bool glyphFits(unsigned char code, char32_t shown, const RenderOptions& options) {
  if (options.charset == Charset::kAscii) {
    return asciiStandInFits(code, shown, options.lines);
  }
  return shown == console::cp437ToUnicode(code);
}

// Empty when the terminal shows the screen; else the first differing cells.
std::string differences(const EmulatedTerminal& terminal, const Screen& screen,
                        const RenderOptions& options) {
  std::string report;
  int reported = 0;
  for (int row = 1; row <= kRows && reported < 5; ++row) {
    for (int column = 1; column <= kColumns && reported < 5; ++column) {
      const Cell& want = screen.cell(row, column);
      const VTermScreenCell got = terminal.cell(row, column);
      const bool glyphOk = glyphFits(want.glyph, terminal.glyph(row, column), options);
      // An ASCII terminal's full block is a space whose background shows the block's
      // colour: a reversed space, or a blank on that colour.
      const bool solid = options.charset == Charset::kAscii && want.glyph == kFullBlock;
      const bool backgroundOk =
          solid ? showsAs(got.attrs.reverse != 0 ? got.fg : got.bg, want.foreground, options.colors)
                : showsAs(got.bg, want.background, options.colors);
      // A blank shows no foreground.
      const bool foregroundOk =
          solid || isBlank(want.glyph) || showsAs(got.fg, want.foreground, options.colors);
      // Bold shows only in a glyph.
      const bool boldOk =
          solid || isBlank(want.glyph) ||
          (got.attrs.bold != 0) == (options.colors == ColorMode::k8 && want.foreground >= 8);
      const bool attributesOk = boldOk && (solid || got.attrs.reverse == 0) &&
                                got.attrs.underline == 0 && got.attrs.blink == 0;
      if (!(glyphOk && backgroundOk && foregroundOk && attributesOk)) {
        report += "row " + std::to_string(row) + " column " + std::to_string(column) +
                  ": want glyph " + std::to_string(want.glyph) + " " +
                  std::to_string(want.foreground) + " on " + std::to_string(want.background) +
                  ", got U+" + std::to_string(static_cast<std::uint32_t>(got.chars[0])) + " " +
                  describe(got.fg) + " on " + describe(got.bg) +
                  (attributesOk ? "" : " with other attributes") + "\n";
        ++reported;
      }
    }
  }
  return report;
}

// A terminal whose erase leaves the cells as they were drawn before ("E" everywhere,
// by DECALN) rather than blanks in the colours in force.
std::string withoutBackColorErase(std::string bytes) {
  for (std::size_t at = bytes.find("\x1b[2J"); at != std::string::npos;
       at = bytes.find("\x1b[2J", at + 1)) {
    bytes.insert(at + 4, "\x1b#8");
  }
  return bytes;
}

// Whether any SGR of bytes sets a bright colour (90-97, 100-107).
bool setsBrightColour(const std::string& bytes) {
  static const std::regex kSgr("\x1b\\[([0-9;]*)m");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), kSgr);
       it != std::sregex_iterator(); ++it) {
    const std::string parameters = (*it)[1].str() + ";";
    static const std::regex kBright("(^|;)(9[0-7]|10[0-7]);");
    if (std::regex_search(parameters, kBright)) {
      return true;
    }
  }
  return false;
}

struct Mode {
  const char* name;
  RenderOptions options;
};
// What xterm's entry offers, and what GNU screen's does.
constexpr console::TerminalAbilities kXtermAbilities{.repeat = true,
                                                     .eraseCharacters = true,
                                                     .autoWrap = true,
                                                     .columnAndRowAddress = true,
                                                     .saveCursor = true};
constexpr console::TerminalAbilities kScreenAbilities{
    .autoWrap = true, .columnAndRowAddress = true, .shiftedLineSet = true};
const RenderOptions kXterm{.abilities = kXtermAbilities};

const std::array<Mode, 12> kModes = {{
    {"16 colours", RenderOptions{}},
    {"truecolor", RenderOptions{.colors = ColorMode::k24Bit}},
    {"256 colours", RenderOptions{.colors = ColorMode::k256}},
    {"8 colours", RenderOptions{.colors = ColorMode::k8}},
    {"no back-colour erase", RenderOptions{.backColorErase = false}},
    {"ASCII with DEC lines", RenderOptions{.charset = Charset::kAscii}},
    {"ASCII with plain lines, 8 colours, no back-colour erase",
     RenderOptions{.colors = ColorMode::k8,
                   .charset = Charset::kAscii,
                   .lines = LineDrawing::kAsciiLines,
                   .backColorErase = false}},
    {"xterm's abilities", RenderOptions{.abilities = kXtermAbilities}},
    {"xterm's abilities, ASCII with DEC lines, 256 colours",
     RenderOptions{
         .colors = ColorMode::k256, .charset = Charset::kAscii, .abilities = kXtermAbilities}},
    {"xterm's abilities, no back-colour erase",
     RenderOptions{.backColorErase = false, .abilities = kXtermAbilities}},
    {"screen's abilities, ASCII with DEC lines as G1, 8 colours",
     RenderOptions{.colors = ColorMode::k8,
                   .charset = Charset::kAscii,
                   .backColorErase = false,
                   .abilities = kScreenAbilities}},
    {"xterm's abilities, LF starting a row",
     RenderOptions{.abilities = kXtermAbilities, .lineFeed = console::LineFeed::kStartsLine}},
}};

// A terminal driver's output processing (ONLCR): each LF goes out as CR LF.
std::string throughOutputProcessing(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    out += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
  }
  return out;
}

// Whether bytes hold an ECH.
bool erasesCharacters(const std::string& bytes) {
  static const std::regex kEch("\x1b\\[[0-9]*X");
  return std::regex_search(bytes, kEch);
}

// Changes a screen the way programs do: texts, boxes, clears, scrolls, blank tails.
class ScreenChanger {
 public:
  explicit ScreenChanger(unsigned seed) : random_(seed) {}

  void change(Screen& screen) {
    screen.setForeground(pick(0, 15));
    screen.setBackground(pick(0, 7));
    switch (pick(0, 9)) {
      case 0:
        screen.clear();
        break;
      case 1:
        screen.locate(pick(1, console::kWindowBottom), 1);
        screen.lineEnd();
        screen.locate(console::kWindowBottom, 1);
        screen.lineEnd();  // scrolls
        break;
      case 2: {
        const int row = pick(1, kRows);
        for (int column = pick(1, kColumns); column <= kColumns; ++column) {
          screen.locate(row, column);
          screen.putGlyph(' ');
        }
        break;
      }
      case 3:
        for (int row = pick(1, 12), last = row + pick(0, 12); row <= last; ++row) {
          screen.locate(row, pick(1, 40));
          const unsigned char glyph = static_cast<unsigned char>(pick(0, 255));
          for (int n = pick(1, 40); n > 0; --n) {
            screen.putGlyph(glyph);
          }
        }
        break;
      default:
        for (int n = pick(1, 30); n > 0; --n) {
          screen.locate(pick(1, kRows), pick(1, kColumns));
          for (int length = pick(1, 6); length > 0 && screen.cursor().column <= kColumns;
               --length) {
            screen.putGlyph(
                static_cast<unsigned char>(pick(0, 3) == 0 ? pick(0, 255) : pick('a', 'z')));
          }
        }
        break;
    }
    screen.setCursor(console::Position{pick(1, kRows), pick(1, kColumns + 1)});
  }

  // Text, colours and cursor moves from whatever ran on the terminal before.
  std::string garbage() {
    std::string bytes = "\x1b[" + std::to_string(pick(1, 25)) + ";" + std::to_string(pick(1, 80)) +
                        "H\x1b[1;7;4;" + std::to_string(pick(30, 37)) + "m";
    for (int n = pick(1, 200); n > 0; --n) {
      bytes += static_cast<char>(pick('!', '~'));
    }
    return bytes;
  }

  bool chance(int percent) { return pick(1, 100) <= percent; }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::mt19937 random_;
};

TEST(RendererTest, TerminalShowsEveryFrameOfARandomSeries) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    Renderer renderer(mode.options);
    EmulatedTerminal terminal;
    ScreenChanger changer(20261220);
    Screen screen;
    auto send = [&](std::string bytes) {
      if (!mode.options.backColorErase) {
        EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos);
        EXPECT_FALSE(erasesCharacters(bytes));
        bytes = withoutBackColorErase(bytes);
      }
      if (mode.options.lineFeed == console::LineFeed::kStartsLine) {
        bytes = throughOutputProcessing(bytes);
      }
      if (mode.options.colors == ColorMode::k8) {
        EXPECT_FALSE(setsBrightColour(bytes));
      }
      if (mode.options.charset == Charset::kAscii) {
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                                [](char byte) { return static_cast<unsigned char>(byte) < 0x80; }));
      }
      terminal.feed(bytes);
    };
    for (int step = 0; step < 400; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      changer.change(screen);
      if (changer.chance(5)) {
        terminal.feed(changer.garbage());
        renderer.invalidate();
      }
      const bool showCursor = changer.chance(30);
      const int scrolled = terminal.scrolledRows();
      send(renderer.frame(screen, showCursor));
      ASSERT_EQ(terminal.scrolledRows(), scrolled) << "the drawing never scrolls";
      ASSERT_EQ(differences(terminal, screen, mode.options), "");
      ASSERT_EQ(terminal.cursorVisible(), showCursor);
      if (showCursor) {
        const console::Position want{screen.cursor().row, std::min(screen.cursor().column, 80)};
        ASSERT_EQ(terminal.cursor(), want);
      }
      ASSERT_EQ(renderer.frame(screen, showCursor), "") << "an unchanged frame sends nothing";
    }
  }
}

TEST(RendererTest, LeaveResetsColoursAndShowsTheCursorBelowTheDrawing) {
  Renderer renderer(RenderOptions{});
  EmulatedTerminal terminal(30, 100);
  ScreenChanger changer(7);
  Screen screen;
  changer.change(screen);
  terminal.feed(renderer.frame(screen, false));
  terminal.feed(renderer.leave());
  EXPECT_EQ(differences(terminal, screen, RenderOptions{}), "");
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_EQ(terminal.cursor(), (console::Position{25, 1}));
  terminal.feed("x");
  const VTermScreenCell typed = terminal.cell(25, 1);
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&typed.fg));
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&typed.bg));
}

TEST(RendererTest, ConsoleColoursMapToAnsiTheCubeOrTheVgaPalette) {
  Screen screen;
  for (int color = 0; color < 16; ++color) {
    screen.setForeground(color);
    screen.setBackground(color % 8);
    screen.locate(1, color + 1);
    screen.putGlyph('#');
  }
  for (const ColorMode colors :
       {ColorMode::k8, ColorMode::k16, ColorMode::k256, ColorMode::k24Bit}) {
    Renderer renderer(RenderOptions{.colors = colors});
    EmulatedTerminal terminal;
    terminal.feed(renderer.frame(screen, false));
    for (int color = 0; color < 16; ++color) {
      const VTermScreenCell cell = terminal.cell(1, color + 1);
      EXPECT_TRUE(showsAs(cell.fg, color, colors))
          << "foreground " << color << " mode " << int(colors) << ": " << describe(cell.fg);
      EXPECT_TRUE(showsAs(cell.bg, color % 8, colors))
          << "background " << color % 8 << " mode " << int(colors) << ": " << describe(cell.bg);
      EXPECT_EQ(cell.attrs.bold != 0, colors == ColorMode::k8 && color >= 8) << color;
    }
  }
}

TEST(RendererTest, SixteenColourSgrChangesOnlyWhatDiffers) {
  Screen screen;
  screen.setForeground(console::kYellow);
  screen.setBackground(console::kCyan);
  screen.putGlyph('a');
  screen.setBackground(console::kBlue);
  screen.putGlyph('b');
  screen.setForeground(console::kBrown);
  screen.putGlyph('c');
  Renderer renderer(RenderOptions{});
  const std::string bytes = renderer.frame(screen, false);
  EXPECT_NE(bytes.find("\x1b[93;46ma\x1b[44mb\x1b[33mc"), std::string::npos) << bytes;
}

// What the PC-ANSI profile gives TERM=ansi before any proof: code page 437 in 8 colours,
// no cursor switch, no SGR that ends one attribute, no ED from the cursor, and a wrap
// that may come at once.
RenderOptions pcAnsiOptions() {
  RenderOptions options;
  options.colors = ColorMode::k8;
  options.charset = Charset::kCp437;
  options.abilities = {
      .wrapsAtOnce = true, .cursorVisibility = false, .attributesOff = false, .eraseBelow = false};
  return options;
}

// ANSI.SYS has no SGR 22 or 27 and no cursor switches: an attribute ends by a reset.
TEST(RendererTest, APcAnsiTerminalEndsAnAttributeBySgrZeroAndNeverSwitchesTheCursor) {
  Screen screen;
  screen.setForeground(console::kYellow);
  screen.setBackground(console::kBlue);
  screen.putGlyph('a');
  screen.setForeground(console::kBrown);
  screen.putGlyph('b');
  RenderOptions options = pcAnsiOptions();
  Renderer renderer(options);
  const std::string bytes =
      renderer.frame(screen, false) + renderer.frame(screen, true) + renderer.leave();
  EXPECT_NE(bytes.find("\x1b[1;33;44ma\x1b[0;33;44mb"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("\x1b[?25"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("22"), std::string::npos) << bytes;

  options.abilities = {};
  Renderer xterm(options);
  EXPECT_NE(xterm.frame(screen, false).find("\x1b[1;33;44ma\x1b[22mb"), std::string::npos);
}

// A terminal whose entry has am without xenl (ANSI.SYS) moves the cursor on as soon as a
// glyph fills the last column, and scrolls when that is the bottom row's; one that says
// so may still wait to wrap. The bytes must paint both alike, and never the bottom
// right cell.
TEST(RendererTest, ATerminalThatWrapsAtOnceIsNeverMovedFromTheLastColumnAndNeverScrolled) {
  Renderer renderer(pcAnsiOptions());
  testing_support::SequenceFilter ansiSys(testing_support::TerminalLevel::kAnsiSys, kRows,
                                          kColumns);
  EmulatedTerminal wrapsAtOnce(kRows, kColumns, testing_support::TerminalEncoding::kOneBytePerCell);
  EmulatedTerminal waitsToWrap(kRows, kColumns, testing_support::TerminalEncoding::kOneBytePerCell);
  Screen screen;
  const auto fill = [&screen](char first) {
    for (int row = 1; row <= kRows; ++row) {
      screen.locate(row, 1);
      for (int column = 1; column <= kColumns; ++column) {
        screen.putGlyph(static_cast<unsigned char>(first + (row + column) % 20));
      }
    }
  };
  for (const char first : {'a', 'A'}) {
    fill(first);
    const std::string bytes = renderer.frame(screen, false);
    wrapsAtOnce.feed(ansiSys.pass(bytes));
    waitsToWrap.feed(bytes);
    for (const EmulatedTerminal* terminal : {&wrapsAtOnce, &waitsToWrap}) {
      ASSERT_EQ(terminal->scrolledRows(), 0);
      for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
          const bool corner = row == kRows && column == kColumns;
          const char32_t want = corner ? U' ' : screen.cell(row, column).glyph;
          ASSERT_EQ(terminal->glyph(row, column), want) << "row " << row << " column " << column;
        }
      }
    }
  }
}

TEST(RendererTest, GlyphsGoOutAsUtf8OrAsCodePage437Bytes) {
  struct Case {
    unsigned char code;
    std::string_view utf8;
    std::string_view cp437;
  };
  const std::array<Case, 8> cases = {{
      {0, " ", " "},
      {1, "\u263A", "O"},
      {24, "\u2191", "^"},
      {27, "\u2190", "<"},
      {127, "\u2302", "^"},
      {176, "\u2591", "\xB0"},
      {219, "\u2588", "\xDB"},
      {'A', "A", "A"},
  }};
  for (const Case& c : cases) {
    Screen screen;
    screen.putGlyph('[');
    screen.putGlyph(c.code);
    screen.putGlyph(']');
    for (const bool cp437 : {false, true}) {
      Renderer renderer(RenderOptions{.charset = cp437 ? Charset::kCp437 : Charset::kUtf8});
      const std::string want = "[" + std::string(cp437 ? c.cp437 : c.utf8) + "]";
      EXPECT_NE(renderer.frame(screen, false).find(want), std::string::npos)
          << "code " << int{c.code} << (cp437 ? " as a byte" : " in UTF-8");
    }
  }
}

TEST(RendererTest, AsciiShowsBoxLinesArrowsAndBlocksAsTheirNearestStandIns) {
  struct Case {
    LineDrawing lines;
    std::u32string_view shows;
  };
  // The title bar's hint, a box corner and line, the shades, an accented letter.
  const std::string_view codes = "\x18 \x19 <\xC4\xD9 \xDA\xC4\xBF\xB3 \xB0\xB1\xB2 \x82";
  const std::array<Case, 2> cases = {{
      {LineDrawing::kDecGraphics,
       U"^ v <\u2500\u2518 \u250C\u2500\u2510\u2502 \u2592\u2592\u2592 e"},
      {LineDrawing::kAsciiLines, U"^ v <-+ +-+| .:# e"},
  }};
  for (const Case& c : cases) {
    Screen screen;
    for (const char code : codes) {
      screen.putGlyph(static_cast<unsigned char>(code));
    }
    screen.putGlyph(kFullBlock);
    Renderer renderer(RenderOptions{.charset = Charset::kAscii, .lines = c.lines});
    EmulatedTerminal terminal;
    terminal.feed(renderer.frame(screen, false));
    EXPECT_EQ(terminal.text().substr(0, c.shows.size()), c.shows);
    const VTermScreenCell block = terminal.cell(1, static_cast<int>(codes.size()) + 1);
    EXPECT_EQ(block.chars[0] == 0 ? U' ' : block.chars[0], U' ');
    EXPECT_TRUE(showsAs(block.attrs.reverse != 0 ? block.fg : block.bg, console::kLightGrey,
                        ColorMode::k16))
        << "the full block is a space in its colour";
    terminal.feed(renderer.leave());
    terminal.feed("q");
    EXPECT_EQ(terminal.glyph(25, 1), U'q') << "the shell gets the ASCII set back";
  }
}

TEST(RendererTest, LatinOneSendsTheGlyphsLatinOneHasAsItsBytesAndTheRestAsAscii) {
  // é ö ü ñ ß £ ¥ ± ° · ¬ ½ « µ ÷ and ¶ § among the control codes' glyphs; then a box
  // line, the shade, an arrow and the house, which Latin-1 lacks.
  const std::string_view codes =
      "\x82\x94\x81\xA4\xE1\x9C\x9D\xF1\xF8\xFA\xAA\xAB\xAE\xE6\xF6\x14\x15"
      "\xC4\xB0\x18\x7F";
  const std::string_view latin1 =
      "\xE9\xF6\xFC\xF1\xDF\xA3\xA5\xB1\xB0\xB7\xAC\xBD\xAB\xB5\xF7\xB6\xA7";
  Screen screen;
  screen.putGlyph('[');
  for (const char code : codes) {
    screen.putGlyph(static_cast<unsigned char>(code));
  }
  screen.putGlyph(']');
  Renderer renderer(RenderOptions{.charset = Charset::kLatin1, .lines = LineDrawing::kAsciiLines});
  const std::string bytes = renderer.frame(screen, false);
  EXPECT_NE(bytes.find("[" + std::string(latin1) + "-.^^]"), std::string::npos)
      << ::testing::PrintToString(bytes);
}

TEST(RendererTest, CodePage437BytesNeverIncludeControlCodes) {
  Screen screen;
  for (int code = 0; code < 256; ++code) {
    screen.putGlyph(static_cast<unsigned char>(code));
  }
  Renderer renderer(RenderOptions{.charset = Charset::kCp437});
  const std::string text = std::regex_replace(renderer.frame(screen, false),
                                              std::regex("\x1b\\[[0-9;?]*[A-Za-z]|\r\n"), "");
  for (const char byte : text) {
    const auto code = static_cast<unsigned char>(byte);
    EXPECT_TRUE(code >= 0x20 && code != 0x7F) << "control byte " << int{code};
  }
}

TEST(RendererTest, SmallTerminalNoticeFitsTheTerminal) {
  struct Case {
    int rows;
    int columns;
    std::u32string_view shows;
  };
  const std::array<Case, 4> cases = {{
      {1, 1, U"T"},
      {24, 80, U"This terminal has 80 columns and 24 rows."},
      {25, 79, U"needs at least 80 columns and 25 rows"},
      {4, 12, U"This"},
  }};
  for (const Case& c : cases) {
    Renderer renderer(RenderOptions{});
    EmulatedTerminal terminal(c.rows, c.columns);
    Screen screen;
    screen.putGlyph('x');
    terminal.feed(renderer.frame(screen, true));
    terminal.feed(renderer.smallTerminalNotice(c.rows, c.columns));
    const std::u32string text = terminal.text();
    EXPECT_NE(text.find(c.shows), std::u32string::npos) << c.rows << "x" << c.columns;
    EXPECT_EQ(text.find(U'x'), std::u32string::npos) << "the screen is cleared";
    EXPECT_EQ(terminal.scrolledRows(), 0);
    EXPECT_FALSE(terminal.cursorVisible());
  }
}

TEST(RendererTest, FrameAfterTheNoticePaintsEverything) {
  Renderer renderer(RenderOptions{});
  EmulatedTerminal terminal;
  ScreenChanger changer(3);
  Screen screen;
  changer.change(screen);
  terminal.feed(renderer.frame(screen, false));
  terminal.feed(renderer.smallTerminalNotice(25, 80));
  terminal.feed(renderer.frame(screen, false));
  EXPECT_EQ(differences(terminal, screen, RenderOptions{}), "");
}

// --- Each ability of the terminal's entry ---------------------------------------

using testing_support::ScriptedDevice;

// The frames of one whole session: the start-up question, settings typed with a
// correction, a menu option added, the save.
const std::vector<ScriptedDevice::Frame>& sessionFrames() {
  static const std::vector<ScriptedDevice::Frame> frames = [] {
    testing_support::EditorScenario s;
    s.device().keepFrames();
    s.confirmStart().edit(1, "Jane Doe").edit(2, "The Long Distance BBS");
    s.choose(3).type("C:\\WELCOMX").press(testing_support::kBackspace).answer("E.ANS");
    s.choose(editor::kAddMenuOptionsItem);
    for (const char* answer : {"GOLD", "C:\\SCREENS\\GOLD.ANS", "50", "30", "19.95", "Y"}) {
      s.answer(answer);
    }
    s.choose(editor::kSaveItem);
    s.run();
    return s.device().frames();
  }();
  return frames;
}

// Everything a cell shows; an erased cell and a written blank look alike.
std::string shown(const EmulatedTerminal& terminal, int row, int column) {
  const VTermScreenCell cell = terminal.cell(row, column);
  const std::uint32_t glyph = cell.chars[0] == 0 ? U' ' : cell.chars[0];
  return std::to_string(glyph) + " " + describe(cell.fg) + " on " + describe(cell.bg) +
         (cell.attrs.bold != 0 ? " bold" : "") + (cell.attrs.reverse != 0 ? " reverse" : "") +
         (cell.attrs.underline != 0 ? " underline" : "");
}

// Empty when both terminals show the same; else the first cell that differs.
std::string firstDifference(const EmulatedTerminal& a, const EmulatedTerminal& b) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (shown(a, row, column) != shown(b, row, column)) {
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": " +
               shown(a, row, column) + " against " + shown(b, row, column);
      }
    }
  }
  return "";
}

struct Ability {
  const char* name;
  console::TerminalAbilities abilities;
  // The sequence only this ability sends; empty where it has none of its own.
  const char* sequence;
};
const std::array<Ability, 6> kAbilities = {{
    {"REP", {.repeat = true}, "\x1b\\[[0-9]+b"},
    {"ECH", {.eraseCharacters = true}, "\x1b\\[[0-9]*X"},
    {"autowrap", {.autoWrap = true}, ""},
    {"CHA and VPA", {.columnAndRowAddress = true}, "\x1b\\[[0-9]*[Gd]"},
    {"SO and SI", {.shiftedLineSet = true}, "[\x0e\x0f]"},
    {"all of them",
     {.repeat = true,
      .eraseCharacters = true,
      .autoWrap = true,
      .columnAndRowAddress = true,
      .shiftedLineSet = true},
     ""},
}};

// Over every frame of a session, a renderer with the ability draws exactly the cells and
// cursor of one without it; only with it does its sequence go out, and where it can
// save bytes it does.
TEST(RendererAbilitiesTest, EachAbilityDrawsTheSameCellsAndIsUsedOnlyWhenPresent) {
  const std::array<Mode, 5> bases = {{
      {"16 colours", RenderOptions{}},
      {"ASCII with DEC lines, 8 colours, no back-colour erase",
       RenderOptions{.colors = ColorMode::k8, .charset = Charset::kAscii, .backColorErase = false}},
      {"code page 437, 256 colours",
       RenderOptions{.colors = ColorMode::k256, .charset = Charset::kCp437}},
      {"Latin-1, no colours",
       RenderOptions{.colors = ColorMode::kMono, .charset = Charset::kLatin1}},
      {"24-bit, LF starting a row",
       RenderOptions{.colors = ColorMode::k24Bit, .lineFeed = console::LineFeed::kStartsLine}},
  }};
  ASSERT_GT(sessionFrames().size(), 20U);
  for (const Mode& base : bases) {
    for (const Ability& ability : kAbilities) {
      SCOPED_TRACE(std::string(base.name) + ", " + ability.name);
      RenderOptions with = base.options;
      with.abilities = ability.abilities;
      const bool oneBytePerCell =
          base.options.charset == Charset::kCp437 || base.options.charset == Charset::kLatin1;
      const auto decoding = oneBytePerCell ? testing_support::TerminalEncoding::kOneBytePerCell
                                           : testing_support::TerminalEncoding::kUtf8;
      Renderer plain(base.options);
      Renderer optimised(with);
      EmulatedTerminal plainTerminal(kRows, kColumns, decoding);
      EmulatedTerminal optimisedTerminal(kRows, kColumns, decoding);
      const std::regex sequence(*ability.sequence != 0 ? ability.sequence : "$^");
      bool sent = false;
      std::size_t plainBytes = 0;
      std::size_t optimisedBytes = 0;
      for (const ScriptedDevice::Frame& frame : sessionFrames()) {
        const bool showCursor = frame.cursor == console::Cursor::kShown;
        const std::string without = plain.frame(frame.screen, showCursor);
        const std::string withIt = optimised.frame(frame.screen, showCursor);
        ASSERT_FALSE(std::regex_search(without, sequence));
        sent = sent || std::regex_search(withIt, sequence);
        plainBytes += without.size();
        optimisedBytes += withIt.size();
        const bool driverReturns = base.options.lineFeed == console::LineFeed::kStartsLine;
        plainTerminal.feed(driverReturns ? throughOutputProcessing(without) : without);
        optimisedTerminal.feed(driverReturns ? throughOutputProcessing(withIt) : withIt);
        ASSERT_EQ(firstDifference(optimisedTerminal, plainTerminal), "");
        if (showCursor) {
          ASSERT_EQ(optimisedTerminal.cursor(), plainTerminal.cursor());
        }
        ASSERT_EQ(optimisedTerminal.cursorVisible(), plainTerminal.cursorVisible());
      }
      const bool applies =
          (!ability.abilities.eraseCharacters || base.options.backColorErase) &&
          (!ability.abilities.shiftedLineSet || base.options.charset == Charset::kAscii ||
           base.options.charset == Charset::kLatin1);
      if (*ability.sequence != 0) {
        EXPECT_EQ(sent, applies) << "its sequence goes out where it applies";
      }
      if (applies) {
        EXPECT_LT(optimisedBytes, plainBytes);
      }
    }
  }
}

// --- Output costs of the editor's main menu --------------------------------------

void print(Screen& screen, int row, int column, std::string_view glyphs, int foreground,
           int background) {
  screen.setForeground(foreground);
  screen.setBackground(background);
  screen.locate(row, column);
  for (const char glyph : glyphs) {
    screen.putGlyph(static_cast<unsigned char>(glyph));
  }
}

void paintLabel(Screen& screen, int item, int background) {
  print(screen, editor::itemRow(item), editor::kLabelColumn,
        editor::kMenuLabels[static_cast<std::size_t>(item)], console::kYellow, background);
}

void paintClock(Screen& screen, int seconds) {
  auto twoDigits = [](int value) {
    return std::string{char('0' + value / 10), char('0' + value % 10)};
  };
  print(screen, 1, 72,
        twoDigits(seconds / 3600 % 24) + ":" + twoDigits(seconds / 60 % 60) + ":" +
            twoDigits(seconds % 60),
        console::kYellow, console::kCyan);
}

// The screen the real editor shows once the scenario's keys are typed.
Screen editorScreen(const std::function<void(testing_support::EditorScenario&)>& keys) {
  testing_support::EditorScenario scenario;
  keys(scenario);
  scenario.run();
  return scenario.screen();
}

// The main screen right after "OK", nothing highlighted.
Screen mainScreen() {
  return editorScreen([](auto& s) { s.confirmStart(); });
}

// What any renderer must send to paint a screen on a blank terminal: each glyph's UTF-8
// bytes, 4 bytes for each change of colour and 2 for each row; blanks that end a row
// are free.
std::size_t lowerBound(const Screen& screen) {
  std::size_t bytes = 0;
  std::optional<std::pair<int, int>> colors;
  for (int row = 1; row <= kRows; ++row) {
    int end = kColumns;
    while (end > 0 && isBlank(screen.cell(row, end).glyph)) {
      --end;
    }
    for (int column = 1; column <= end; ++column) {
      const Cell& cell = screen.cell(row, column);
      std::string utf8;
      console::appendUtf8(utf8, console::cp437ToUnicode(cell.glyph));
      bytes += utf8.size();
      const std::pair<int, int> here{cell.foreground, cell.background};
      bytes += colors == here ? 0 : 4;
      colors = here;
    }
    bytes += 2;
  }
  return bytes;
}

// The start-up question with "OK" typed but not yet entered.
Screen confirmationScreen() {
  return editorScreen([](auto& s) { s.type("OK"); });
}

TEST(RendererCostTest, MainScreenPaintIsWithinFifteenPercentOfTheLowerBound) {
  const Screen main = mainScreen();
  const double bound = static_cast<double>(lowerBound(main));
  Renderer fresh(RenderOptions{});
  const std::size_t firstFrame = fresh.frame(main, false).size();
  EXPECT_LE(static_cast<double>(firstFrame), 1.15 * bound) << firstFrame << " / " << bound;

  Renderer afterOk(RenderOptions{});
  EmulatedTerminal terminal;
  terminal.feed(afterOk.frame(confirmationScreen(), true));
  const std::string paint = afterOk.frame(main, false);
  terminal.feed(paint);
  EXPECT_EQ(differences(terminal, main, RenderOptions{}), "");
  EXPECT_LE(static_cast<double>(paint.size()), 1.15 * bound) << paint.size() << " / " << bound;
}

// The menu's focus: the cursor rests on the highlighted label.
void focusOnLabel(Screen& screen, int item) {
  screen.setFocus(console::Position{editor::itemRow(item), editor::kLabelColumn});
}

TEST(RendererCostTest, HighlightMoveCostsAtMost105BytesAnd86WithXtermsAbilities) {
  struct Case {
    RenderOptions options;
    std::size_t most;
  };
  for (const Case& c : {Case{RenderOptions{}, 105}, Case{kXterm, 86}}) {
    Screen screen = mainScreen();
    paintClock(screen, 43200);
    Renderer renderer(c.options);
    EmulatedTerminal terminal;
    paintLabel(screen, 1, console::kLightGrey);
    focusOnLabel(screen, 1);
    terminal.feed(renderer.frame(screen, false));
    for (int move = 0; move < 32; ++move) {
      const int from = move % 16 + 1;
      const int to = from % 16 + 1;
      paintLabel(screen, from, console::kBlue);
      paintLabel(screen, to, console::kLightGrey);
      focusOnLabel(screen, to);
      const std::string bytes = renderer.frame(screen, false);
      terminal.feed(bytes);
      EXPECT_LE(bytes.size(), c.most) << "item " << from << " to " << to;
      EXPECT_EQ(terminal.cursor(), (console::Position{editor::itemRow(to), editor::kLabelColumn}));
      // The clock is painted after every poll, between the moves.
      paintClock(screen, 43200 + move);
      terminal.feed(renderer.frame(screen, false));
    }
    EXPECT_EQ(differences(terminal, screen, c.options), "");
  }
}

// With the cursor resting on the highlighted label, a second that changes only the
// clock's last digit goes there and comes back: by saving and restoring the cursor where
// the entry offers it, else by moves.
TEST(RendererCostTest, ClockTickComesBackToTheFocusTheCheapestWay) {
  struct Case {
    RenderOptions options;
    std::string tick;  // the digit stands for itself
  };
  const console::Position label{editor::itemRow(5), editor::kLabelColumn};
  for (const Case& c :
       {Case{RenderOptions{}, "\x1b[;79Hd\x1b[8;4H"}, Case{kXterm, "\x1b\x37\x1b[;79Hd\x1b\x38"}}) {
    Screen screen = mainScreen();
    Renderer renderer(c.options);
    EmulatedTerminal terminal;
    paintLabel(screen, 5, console::kLightGrey);
    screen.setFocus(label);
    paintClock(screen, 43200);
    terminal.feed(renderer.frame(screen, false));
    paintClock(screen, 43201);
    terminal.feed(renderer.frame(screen, false));
    for (int second = 43202; second <= 43209; ++second) {
      paintClock(screen, second);
      const std::string bytes = renderer.frame(screen, false);
      terminal.feed(bytes);
      std::string expected = c.tick;
      expected[expected.find('d')] = static_cast<char>('0' + second % 10);
      EXPECT_EQ(bytes, expected);
      EXPECT_EQ(terminal.cursor(), label);
    }
    EXPECT_EQ(differences(terminal, screen, c.options), "");
  }
}

TEST(RendererCostTest, RunningClockCostsAtMost20BytesPerSecond) {
  Screen screen = mainScreen();
  paintLabel(screen, 5, console::kLightGrey);
  Renderer renderer(RenderOptions{});
  EmulatedTerminal terminal;
  const int start = 13 * 3600 - 70;  // through a change of minute and of hour
  paintClock(screen, start);
  terminal.feed(renderer.frame(screen, false));
  for (int second = start + 1; second <= start + 600; ++second) {
    paintClock(screen, second);
    const std::string bytes = renderer.frame(screen, false);
    terminal.feed(bytes);
    EXPECT_LE(bytes.size(), 20U) << "at second " << second;
  }
  EXPECT_EQ(differences(terminal, screen, RenderOptions{}), "");
}

}  // namespace

namespace {

// Every SGR parameter of bytes that sets a colour: 30-49 and 90-107.
bool setsAnyColour(const std::string& bytes) {
  static const std::regex kSgr("\x1b\\[([0-9;]*)m");
  static const std::regex kColour("(^|;)([34][0-9]|9[0-7]|10[0-7]);");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), kSgr);
       it != std::sregex_iterator(); ++it) {
    if (std::regex_search((*it)[1].str() + ";", kColour)) {
      return true;
    }
  }
  return false;
}

TEST(RendererMonoTest, MainScreenWithoutColoursShowsTheHighlightReversedAndLabelsUnderlined) {
  const Screen screen = editorScreen([](auto& s) {
    s.confirmStart();
    s.press(console::extendedKey(console::scan::kDown));
  });
  Renderer renderer(RenderOptions{.colors = ColorMode::kMono});
  const std::string bytes = renderer.frame(screen, false);
  EXPECT_FALSE(setsAnyColour(bytes));
  EmulatedTerminal terminal;
  terminal.feed(bytes);
  const int firstLabelRow = editor::itemRow(1);
  const int secondLabelRow = editor::itemRow(2);
  const VTermScreenCell highlighted = terminal.cell(firstLabelRow, editor::kLabelColumn);
  EXPECT_NE(highlighted.attrs.reverse, 0) << "the highlight in reverse video";
  const VTermScreenCell label = terminal.cell(secondLabelRow, editor::kLabelColumn);
  EXPECT_EQ(label.attrs.reverse, 0);
  EXPECT_NE(label.attrs.underline, 0) << "text on blue underlined";
  EXPECT_NE(label.attrs.bold, 0) << "yellow is bright";
  const VTermScreenCell boxLine = terminal.cell(secondLabelRow, editor::kLabelColumn - 1);
  EXPECT_EQ(boxLine.attrs.underline, 0) << "the box stays a box";
  const VTermScreenCell shade = terminal.cell(secondLabelRow, kColumns);
  EXPECT_EQ(shade.attrs.underline | shade.attrs.reverse | shade.attrs.bold, 0);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const VTermScreenCell cell = terminal.cell(row, column);
      ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg))
          << row << "," << column;
    }
  }
  const Screen moved = editorScreen([](auto& s) {
    s.confirmStart();
    s.press(console::extendedKey(console::scan::kDown), 2);
  });
  terminal.feed(renderer.frame(moved, false));
  EXPECT_EQ(terminal.cell(firstLabelRow, editor::kLabelColumn).attrs.reverse, 0);
  EXPECT_NE(terminal.cell(secondLabelRow, editor::kLabelColumn).attrs.reverse, 0)
      << "the highlight moves with only the looks that changed";
}

// The SGR and the painter's choices that come closest to the least a terminal could be
// sent: each case's second frame holds the bytes named, and the terminal shows the
// screen.
struct ShortestCase {
  const char* name;
  RenderOptions options;
  std::function<void(Screen&)> before;
  std::function<void(Screen&)> after;
  std::string bytes;
};

void paintText(Screen& screen, int row, int column, int foreground, int background,
               std::string_view text) {
  screen.locate(row, column);
  screen.setForeground(foreground);
  screen.setBackground(background);
  for (const char code : text) {
    screen.put(static_cast<unsigned char>(code));
  }
}

// Rows 2 and 3 all shade, but for columns 3-34 of each where `middle` is.
void shadeRows(Screen& screen, char middle) {
  for (int row = 2; row <= 3; ++row) {
    paintText(screen, row, 1, console::kLightGrey, console::kBlack, std::string(80, '\xB0'));
    paintText(screen, row, 3, console::kLightGrey, console::kBlack, std::string(32, middle));
  }
}

TEST(RendererShortestTest, SendsTheLeastOfEachChoice) {
  const std::vector<ShortestCase> cases = {
      // Without colours a blank shows only its look: the unchanged one between two
      // bold, underlined words is moved over, not written with the attributes ended.
      {"the space between two bold words, monochrome", RenderOptions{.colors = ColorMode::kMono},
       [](Screen&) {},
       [](Screen& s) { paintText(s, 5, 4, console::kYellow, console::kBlue, "AB CD"); },
       "\x1b[1;4mAB\x1b[CCD"},
      // Bold ended and both colours set: the reset (an empty parameter) is shorter than 22.
      {"the reset form, 8 colours", RenderOptions{.colors = ColorMode::k8}, [](Screen&) {},
       [](Screen& s) {
         paintText(s, 5, 4, console::kYellow, console::kBlue, "A");
         paintText(s, 5, 5, console::kLightGrey, console::kBlack, "B");
       },
       "A\x1b[;37;40mB"},
      // Two rows whose changed middles are one run with their unchanged shade: the first
      // is repeated whole, and the second from its start, reached through the wrap.
      {"rows repainted whole through the wrap", kXterm, [](Screen& s) { shadeRows(s, 'X'); },
       [](Screen& s) { shadeRows(s, '\xB0'); }, "\x1b[2H\xE2\x96\x91\x1b[79b\xE2\x96\x91\x1b[33b"},
      // An ASCII terminal's full blocks on the colour of the text beside them go out as
      // blanks in the text's own pen, with no reversed pen of their own.
      {"full blocks as blanks on their colour, ASCII",
       RenderOptions{.charset = Charset::kAscii, .abilities = kXtermAbilities}, [](Screen&) {},
       [](Screen& s) {
         paintText(s, 5, 4, console::kCyan, console::kBlack, "\xDB");
         paintText(s, 5, 5, console::kYellow, console::kCyan, "Use");
         paintText(s, 5, 8, console::kCyan, console::kBlue, std::string(20, '\xDB'));
         paintText(s, 5, 28, console::kYellow, console::kCyan, "X");
       },
       "se \x1b[19bX"},
      // A bright block has no background of its colour in 16 colours: a reversed space.
      {"a bright full block reversed, ASCII", RenderOptions{.charset = Charset::kAscii},
       [](Screen&) {},
       [](Screen& s) { paintText(s, 5, 4, console::kYellow, console::kBlue, "\xDB"); },
       "\x1b[7;93;44m "},
  };
  for (const ShortestCase& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    c.before(screen);
    Renderer renderer(c.options);
    EmulatedTerminal terminal;
    terminal.feed(renderer.frame(screen, false));
    c.after(screen);
    const std::string bytes = renderer.frame(screen, false);
    EXPECT_NE(bytes.find(c.bytes), std::string::npos) << bytes;
    terminal.feed(bytes);
    if (c.options.colors == ColorMode::kMono) {
      for (int column = 4; column <= 8; ++column) {
        const VTermScreenCell cell = terminal.cell(5, column);
        const bool letter = column != 6;
        EXPECT_EQ(terminal.glyph(5, column), letter ? U"AB CD"[column - 4] : U' ');
        EXPECT_EQ(cell.attrs.bold != 0 && cell.attrs.underline != 0, letter) << column;
        EXPECT_EQ(cell.attrs.underline != 0 || cell.attrs.reverse != 0, letter) << column;
      }
    } else {
      EXPECT_EQ(differences(terminal, screen, c.options), "");
    }
  }
}

}  // namespace
