/*
 * Searches for the fewest bytes that turn one terminal screen into another, as a lower mark to
 * measure real output against. The terminfo entry is reduced to a set of traits, an emulator
 * replays output to get the state before and after, and a dynamic programme walks the cells in
 * reading order, weighing glyphs, pen changes, erases, repeats and cursor moves. Each stage reads
 * the previous one's result: looks, then pens and erase colours, then runs, then costs, and last
 * the bytes, collected backwards from the cheapest end. Costs and bytes are worked out in separate
 * places that must agree, and the search throws when they do not. Two small scanners at the end
 * count bytes spent on mode switches and on cursor position questions.
 */
#include "tests/benchmarks/screen_bound.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "console/terminal/terminal_profile.h"

namespace bench {

namespace {

constexpr int kCells = kBoundRows * kBoundColumns;
constexpr std::string_view kCsi = "\x1b[";

// ---------------------------------------------------------------------------------------
// The terminfo entry, as infocmp prints it.

std::map<std::string, std::string> entryOf(const std::string& term) {
  // With -1 infocmp prints one capability a line, which the parser below relies on; -x adds the
  // extended ones. Errors go to /dev/null, so an unknown name shows up as empty output and ends in
  // the exception at the bottom.
  const std::string command = "infocmp -1 -x '" + term + "' 2>/dev/null";
  // The deleter is pclose, so the pipe is closed on the exceptions too.
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) {
    throw std::runtime_error("cannot run infocmp");
  }
  std::string text;
  std::array<char, 4096> buffer{};
  // A line longer than the buffer arrives in several pieces; appending them all before splitting
  // puts it together again.
  while (std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
    text += buffer.data();
  }
  std::map<std::string, std::string> entry;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Capabilities are indented by a tab; the comment and the line of terminal names are not, and
    // are passed over.
    if (line.empty() || line.front() != '\t') {
      continue;
    }
    line = line.substr(1);
    if (!line.empty() && line.back() == ',') {
      line.pop_back();
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      // Flags and numbers have no '='. A flag such as am is stored under its whole text, and
      // cols#80 under cols, so a lookup by bare name finds either kind.
      entry[line.substr(0, line.find('#'))] = line;
    } else {
      entry[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  if (entry.empty()) {
    throw std::runtime_error("no terminfo entry for " + term);
  }
  return entry;
}

// \E, ^X and octal escapes of a terminfo string as bytes.
std::string unescaped(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      // Stepping onto the escaped character here means the loop's own increment then leaves it
      // behind.
      const char next = text[++i];
      if (next == 'E' || next == 'e') {
        bytes += '\x1b';
      } else if (next >= '0' && next <= '7') {
        int value = 0;
        int digits = 0;
        // Takes up to three octal digits: \016 becomes 1 * 8 + 6 = 14, the shift-out byte. The
        // loop stops one past the last digit, hence the step back after it.
        for (; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits) {
          value = value * 8 + (text[i++] - '0');
        }
        --i;
        bytes += static_cast<char>(value);
      } else {
        bytes += next;
      }
    } else if (text[i] == '^' && i + 1 < text.size()) {
      // A control character is the low five bits of its letter: ^N is 0x4E & 0x1F = 0x0E.
      bytes += static_cast<char>(text[++i] & 0x1F);
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// Whether the program takes the terminal for one of the PC-ANSI family, which it sends
// only what ANSI.SYS understands.
bool isPcAnsi(const std::string& term) {
  console::TerminalSettings settings;
  settings.term = term;
  // An empty entry is supplied on purpose of the name alone deciding: nothing read by entryOf
  // reaches this choice.
  settings.terminfo = console::TerminfoEntry{};
  return console::chooseFamily(settings) == console::TerminalFamily::kPcAnsi;
}

// ---------------------------------------------------------------------------------------
// Colours, pens and how a cell looks.

// A colour in a pen's foreground (-1 the default) or background (-2 the default) slot;
// 0-255 an indexed colour, above that 24-bit.
using Colour = std::int64_t;
// The two defaults have different codes because reverse video swaps the slots: a default
// foreground shown as a background must not compare equal to the default background.
constexpr Colour kDefaultForeground = -1;
constexpr Colour kDefaultBackground = -2;
// Stands in a look for a colour that cannot be seen. It differs from every value colourOf returns,
// so it compares equal only to itself.
constexpr Colour kAnyColour = -9;
// Lifts 24-bit colours above the indexed ones: RGB 1, 2, 3 becomes 0x1010203, and RGB black does
// not collide with index 0.
constexpr Colour kRgb = 0x1000000;

Colour colourOf(const VTermColor& colour, Colour defaultCode) {
  // The default flag is tested first, because libvterm keeps it beside the indexed or RGB type and
  // a default colour carries a concrete value as well.
  if ((colour.type & VTERM_COLOR_DEFAULT_MASK) != 0) {
    return defaultCode;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    return colour.indexed.idx;
  }
  return kRgb + (Colour{colour.rgb.red} << 16) + (Colour{colour.rgb.green} << 8) + colour.rgb.blue;
}

// What SGR has in force. The ordering has no meaning on screen; it lets pens live in a std::set,
// which drops duplicates and gives them stable positions.
struct Pen {
  Colour foreground = kDefaultForeground;
  Colour background = kDefaultBackground;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;

  [[nodiscard]] auto fields() const {
    return std::tie(foreground, background, bold, underline, blink, reverse);
  }
  bool operator==(const Pen& other) const { return fields() == other.fields(); }
  bool operator<(const Pen& other) const { return fields() < other.fields(); }
};

Pen penOf(const VTermScreenCell& cell) {
  return {colourOf(cell.fg, kDefaultForeground),
          colourOf(cell.bg, kDefaultBackground),
          cell.attrs.bold != 0,
          cell.attrs.underline != 0,
          cell.attrs.blink != 0,
          cell.attrs.reverse != 0};
}

bool isBlank(char32_t glyph) {
  return glyph == U' ';
}

// libvterm marks a cell that holds nothing with a zero character; reading it as a space makes it
// equal to a written blank. Further characters combined into the cell are not compared.
char32_t glyphOf(const VTermScreenCell& cell) {
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

// What shows: a blank shows only its background, and the underline in its foreground.
struct Look {
  char32_t glyph = U' ';
  Colour foreground = kAnyColour;
  Colour background = kAnyColour;
  // Bits: 1 bold, 2 underline, 4 blink. Reverse has no bit, since lookOf folds it into the two
  // colours.
  int attributes = 0;

  bool operator==(const Look&) const = default;
};

// Two pens that draw the same picture must give equal looks, as the search picks among them
// freely. Red on blue, and reversed blue on red, both come out as foreground red and background
// blue.
Look lookOf(char32_t glyph, const Pen& pen) {
  const Colour shownForeground = pen.reverse ? pen.background : pen.foreground;
  const Colour shownBackground = pen.reverse ? pen.foreground : pen.background;
  // Bold and blink cannot be seen on a blank and are dropped; the foreground counts only when it
  // colours an underline. Many more pens can then draw the blank.
  if (isBlank(glyph)) {
    return {glyph, pen.underline ? shownForeground : kAnyColour, shownBackground,
            pen.underline ? 2 : 0};
  }
  return {glyph, shownForeground, shownBackground,
          (pen.bold ? 1 : 0) | (pen.underline ? 2 : 0) | (pen.blink ? 4 : 0)};
}

Look lookOf(const VTermScreenCell& cell) {
  return lookOf(glyphOf(cell), penOf(cell));
}

// An erase leaves blanks in the pen's background (where the terminal has bce).
Look erasedLook(Colour background) {
  return {U' ', kAnyColour, background, 0};
}

std::string colourParameter(Colour colour, bool foreground) {
  // The defaults are negative, so they have to be caught before the comparison with 8. Either
  // default code gives the slot's own default, which is why choosePens refuses pens holding a
  // default in the wrong slot.
  if (colour == kDefaultForeground || colour == kDefaultBackground) {
    return foreground ? "39" : "49";
  }
  if (colour < 8) {
    return (foreground ? "3" : "4") + std::to_string(colour);
  }
  // The bright colours have short forms of their own: index 12 is 94 as a foreground and 104 as a
  // background, where the general form would need 38;5;12.
  if (colour < 16) {
    return (foreground ? "9" : "10") + std::to_string(colour - 8);
  }
  if (colour < kRgb) {
    return (foreground ? "38;5;" : "48;5;") + std::to_string(colour);
  }
  const Colour rgb = colour - kRgb;
  return (foreground ? "38;2;" : "48;2;") + std::to_string(rgb >> 16) + ";" +
         std::to_string(rgb >> 8 & 0xFF) + ";" + std::to_string(rgb & 0xFF);
}

std::string joined(const std::vector<std::string>& parameters) {
  std::string text;
  for (const std::string& parameter : parameters) {
    text += (text.empty() ? "" : ";") + parameter;
  }
  return text;
}

// The parameters that take a pen to another: each change, one parameter.
std::vector<std::string> changeParameters(const Pen& from, const Pen& to) {
  std::vector<std::string> parameters;
  const auto flag = [&](bool was, bool is, const char* on, const char* off) {
    if (was != is) {
      parameters.emplace_back(is ? on : off);
    }
  };
  flag(from.bold, to.bold, "1", "22");
  flag(from.underline, to.underline, "4", "24");
  flag(from.blink, to.blink, "5", "25");
  flag(from.reverse, to.reverse, "7", "27");
  if (from.foreground != to.foreground) {
    parameters.push_back(colourParameter(to.foreground, true));
  }
  if (from.background != to.background) {
    parameters.push_back(colourParameter(to.background, false));
  }
  return parameters;
}

// Whether a parameter ends an attribute (22-27) or sets a default colour (39, 49).
bool endsSomething(const std::string& parameter) {
  // The length check keeps colour forms such as 38;5;22 out, and 30 to 37 fail on their first
  // digit.
  return parameter.size() == 2 &&
         ((parameter[0] == '2' && parameter[1] >= '2' && parameter[1] <= '7') ||
          parameter == "39" || parameter == "49");
}

// The shortest SGR from one pen to another: the changes alone, or a reset (an empty
// parameter where the terminal takes one) and what the new pen has beyond the reset's.
std::string sgrBytes(const Pen& from, const Pen& to, const TerminalTraits& traits) {
  if (from == to) {
    return {};
  }
  const std::vector<std::string> changed = changeParameters(from, to);
  // A reset leads to the default pen whatever was in force, so what must follow it is the change
  // from that pen to the new one.
  const std::vector<std::string> afterReset = changeParameters(Pen{}, to);
  std::string reset(kCsi);
  if (afterReset.empty()) {
    reset += traits.omittedParameters ? "m" : "0m";
  } else {
    reset += (traits.omittedParameters ? ";" : "0;") + joined(afterReset) + "m";
  }
  // Without attributesOff the terminal cannot take back a single attribute, so a change that ends
  // something has to go through the reset, even where that is longer.
  if (!traits.attributesOff && std::any_of(changed.begin(), changed.end(), endsSomething)) {
    return reset;
  }
  const std::string changes = std::string(kCsi) + joined(changed) + "m";
  // From bold to the default pen the reset ESC[m takes 3 bytes and ESC[22m takes 5, so the reset
  // wins. From the default to bold, ESC[1m beats ESC[;1m. A tie goes to the changes.
  return reset.size() < changes.size() ? reset : changes;
}

// ---------------------------------------------------------------------------------------
// Glyphs: UTF-8 or one byte, and the VT100 line set where the entry maps it.

struct LineGlyph {
  char letter;
  char32_t glyph;
};
constexpr std::array<LineGlyph, 31> kLineSet = {{
    {'`', U'\u25C6'}, {'a', U'\u2592'}, {'b', U'\u2409'}, {'c', U'\u240C'}, {'d', U'\u240D'},
    {'e', U'\u240A'}, {'f', U'\u00B0'}, {'g', U'\u00B1'}, {'h', U'\u2424'}, {'i', U'\u240B'},
    {'j', U'\u2518'}, {'k', U'\u2510'}, {'l', U'\u250C'}, {'m', U'\u2514'}, {'n', U'\u253C'},
    {'o', U'\u23BA'}, {'p', U'\u23BB'}, {'q', U'\u2500'}, {'r', U'\u23BC'}, {'s', U'\u23BD'},
    {'t', U'\u251C'}, {'u', U'\u2524'}, {'v', U'\u2534'}, {'w', U'\u252C'}, {'x', U'\u2502'},
    {'y', U'\u2264'}, {'z', U'\u2265'}, {'{', U'\u03C0'}, {'|', U'\u2260'}, {'}', U'\u00A3'},
    {'~', U'\u00B7'},
}};

// Six payload bits go in each trailing byte. U+2500 becomes E2 94 80: 0x2500 >> 12 is 2, the
// middle six bits are 0x14 and the last six are 0.
std::string utf8Of(char32_t glyph) {
  std::string bytes;
  if (glyph < 0x80) {
    bytes += static_cast<char>(glyph);
  } else if (glyph < 0x800) {
    bytes += static_cast<char>(0xC0 | (glyph >> 6));
    bytes += static_cast<char>(0x80 | (glyph & 0x3F));
  } else if (glyph < 0x10000) {
    bytes += static_cast<char>(0xE0 | (glyph >> 12));
    bytes += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (glyph & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (glyph >> 18));
    bytes += static_cast<char>(0x80 | ((glyph >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (glyph & 0x3F));
  }
  return bytes;
}

enum LineSet : int { kAsciiSet = 0, kLinesSet = 1 };

// The bytes of a glyph with the set in force, or nothing where that set cannot show it.
std::optional<std::string> glyphBytes(char32_t glyph, int set, const TerminalTraits& traits) {
  if (set == kLinesSet) {
    for (const LineGlyph& line : kLineSet) {
      // A letter counts only if the entry's acsc maps it, as gathered in lineSetGlyphs. With q
      // present, U+2500 costs one byte here against three in UTF-8.
      if (line.glyph == glyph && traits.lineSetGlyphs.find(line.letter) != std::string::npos) {
        return std::string(1, line.letter);
      }
    }
    // The line set replaces the ASCII letters from 0x5F on.
    if (glyph >= 0x5F && glyph < 0x7F) {
      return std::nullopt;
    }
  }
  // ASCII that the line set leaves alone, such as digits and capitals, costs the same in both
  // sets, so text between lines need not force a switch.
  if (glyph < 0x80) {
    return std::string(1, static_cast<char>(glyph));
  }
  switch (traits.glyphs) {
    case GlyphBytes::kUtf8:
      return utf8Of(glyph);
    case GlyphBytes::kOneByte:
      return glyph <= 0xFF ? std::optional<std::string>(std::string(1, static_cast<char>(glyph)))
                           : std::nullopt;
    case GlyphBytes::kSevenBit:
      break;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Cursor moves.

struct Cursor {
  int row = 1;
  int column = 1;
  bool pending = false;  // at the last column with the wrap pending
};

// Most of these sequences read a missing parameter as 1, so with omittedParameters a move by one
// is ESC[C and not ESC[1C. Callers pass omitOne to allow that.
std::string number(int value, bool omitOne, const TerminalTraits& traits) {
  return value == 1 && omitOne && traits.omittedParameters ? std::string() : std::to_string(value);
}

// Lists the ways to change row with the column kept. An empty string stands for no move needed; an
// empty list means no way is available, which shortest turns into a losing entry.
std::vector<std::string> verticalMoves(int from, int to, const TerminalTraits& traits) {
  std::vector<std::string> ways;
  if (from == to) {
    ways.emplace_back();
    return ways;
  }
  if (to > from) {
    // A line feed is counted as moving down without touching the column. Three rows down cost 3
    // bytes this way and 4 as ESC[3B.
    ways.emplace_back(static_cast<std::size_t>(to - from), '\n');
    if (traits.relativeMoves) {
      ways.push_back(std::string(kCsi) + number(to - from, true, traits) + "B");
    }
  } else {
    if (from - to == 1 && traits.upAsReverseIndex) {
      ways.emplace_back("\x1bM");
    }
    if (traits.relativeMoves) {
      ways.push_back(std::string(kCsi) + number(from - to, true, traits) + "A");
    }
  }
  if (traits.rowAddress) {
    ways.push_back(std::string(kCsi) + number(to, true, traits) + "d");
  }
  return ways;
}

// Forward or back within a row from an exact column.
std::vector<std::string> relativeColumnMoves(int from, int to, const TerminalTraits& traits) {
  std::vector<std::string> ways;
  if (from == to) {
    ways.emplace_back();
    return ways;
  }
  if (to > from) {
    // One column forward is taken as possible even without relativeMoves; longer moves need the
    // counted form.
    if (traits.relativeMoves || to - from == 1) {
      ways.push_back(std::string(kCsi) + number(to - from, true, traits) + "C");
    }
    if (traits.tabs) {
      std::string tabs;
      int column = from;
      while (true) {
        // Tab stops stand at columns 9, 17, 25 and so on: from column 5, (5 - 1) / 8 * 8 + 9 = 9,
        // and from 9 it is 17. The last column stops a tab that finds no further stop, and the
        // loop ends once a tab would not move.
        const int next = std::min(kBoundColumns, (column - 1) / 8 * 8 + 9);
        if (next > to || next == column) {
          break;
        }
        tabs += '\t';
        column = next;
        // Each number of tabs that does not overshoot is kept as a way of its own, with the rest
        // covered by a forward move. From column 5 to 18 that gives one tab and ESC[9C, or two
        // tabs and ESC[C.
        if (column == to) {
          ways.push_back(tabs);
        } else if (traits.relativeMoves || to - column == 1) {
          ways.push_back(tabs + std::string(kCsi) + number(to - column, true, traits) + "C");
        }
      }
    }
  } else {
    if (traits.backspace) {
      ways.emplace_back(static_cast<std::size_t>(from - to), '\b');
    }
    if (traits.relativeMoves) {
      ways.push_back(std::string(kCsi) + number(from - to, true, traits) + "D");
    }
  }
  return ways;
}

// Moves that set the column whatever the cursor's state (the wrap pending included).
std::vector<std::string> absoluteColumnMoves(int to, const TerminalTraits& traits) {
  std::vector<std::string> ways;
  // The carriage return puts the cursor at column 1, from where the relative ways are valid. For
  // column 1 itself the return alone is the move.
  for (std::string& after : relativeColumnMoves(1, to, traits)) {
    ways.push_back("\r" + after);
  }
  if (traits.columnAddress) {
    ways.push_back(std::string(kCsi) + number(to, true, traits) + "G");
  }
  return ways;
}

std::string shortest(const std::vector<std::string>& ways) {
  const auto best = std::min_element(
      ways.begin(), ways.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  // With no way at all, 64 filler characters are returned. They are longer than an absolute
  // address, so moveBytes does not choose a way containing them.
  return best == ways.end() ? std::string(64, '?') : *best;
}

// Gives the bytes of the cheapest move to a row and column. Both the costs and the final output
// come from this function, so a change here alters them together. If the cursor is already there
// without a pending wrap, the result is empty.
std::string moveBytes(const Cursor& from, int row, int column, const TerminalTraits& traits) {
  std::vector<std::string> ways;
  std::string cup = std::string(kCsi);
  // A first row or column may be left out: row 1, column 5 is ESC[;5H, and row 5, column 1 is
  // ESC[5H.
  if (!(row == 1 && traits.omittedParameters)) {
    cup += std::to_string(row);
  }
  if (!(column == 1 && traits.omittedParameters)) {
    cup += ";" + std::to_string(column);
  }
  ways.push_back(cup + "H");
  // The bare home sequence is offered even where omitted parameters are otherwise not used.
  if (row == 1 && column == 1) {
    ways.emplace_back("\x1b[H");
  }
  const std::string vertical = shortest(verticalMoves(from.row, row, traits));
  std::vector<std::string> columns = absoluteColumnMoves(column, traits);
  if (!from.pending) {
    for (std::string& way : relativeColumnMoves(from.column, column, traits)) {
      columns.push_back(std::move(way));
    }
  }
  // The column first: a pending wrap is then gone before the rows are counted.
  ways.push_back(shortest(columns) + vertical);
  return shortest(ways);
}

// ---------------------------------------------------------------------------------------
// The dynamic programme.

enum class Step : std::uint8_t {
  kNone,
  kStart,     // a move from the cursor as it was
  kPen,       // an SGR
  kSet,       // a switch of the line set
  kEraseAll,  // ED
  kGlyph,     // one glyph
  kRepeat,    // a glyph and REP
  kSkip,      // a move over cells already right
  kEraseRun,  // ECH or EL, then a move
};

// Where the cursor stands in a state at cell p: on p, or at the last column of the row
// before p with the wrap pending, or stuck there (no am).
enum Place : int { kOnCell = 0, kWrapPending = 1, kStuckAtEnd = 2 };
constexpr int kPlaces = 3;

// How a state was reached most cheaply: the state before it, or -1 at the start, and the step
// taken. The count is the number of cells repeated or erased, and 0 for other steps.
struct Back {
  std::int32_t from = -1;
  Step step = Step::kNone;
  std::int16_t count = 0;
};

// Shortest path over states. A state at cell p says that the cells before p already look as
// wanted; it also holds the cursor's place, what the rest of the screen shows (the old screen or
// an erase colour), the line set and the pen. It keeps references, so both screens and the traits
// must outlive it. Run solve once per object: penFits_ and best_ are not cleared between runs.
class Programme {
 public:
  Programme(const TerminalState& before, const TerminalState& after, const TerminalTraits& traits)
      : before_(before), after_(after), traits_(traits) {}

  std::string solve();

 private:
  struct Key {
    int cell;
    int place;
    int erase;
    int set;
    int pen;
  };

  void choosePens();
  void findRuns();
  // Packs a key as a mixed-radix number with the pen changing fastest. With 2 erases and 5 pens,
  // cell 1, place 0, erase 1, set 0, pen 3 is ((3 * 2 + 1) * 2 + 0) * 5 + 3 = 73. It needs the
  // final pens_ and erases_, so it cannot be used before choosePens has finished.
  [[nodiscard]] int index(const Key& key) const {
    return (((key.cell * kPlaces + key.place) * erases_ + key.erase) * 2 + key.set) *
               static_cast<int>(pens_.size()) +
           key.pen;
  }
  // Undoes index by dividing in the opposite order; a field added to one must be added to the
  // other. 73 gives back pen 3, set 0, erase 1, place 0, cell 1.
  [[nodiscard]] Key keyOf(int state) const {
    Key key{};
    const int pens = static_cast<int>(pens_.size());
    key.pen = state % pens;
    state /= pens;
    key.set = state % 2;
    state /= 2;
    key.erase = state % erases_;
    state /= erases_;
    key.place = state % kPlaces;
    key.cell = state / kPlaces;
    return key;
  }
  [[nodiscard]] std::size_t sgrIndex(int from, int to) const {
    return static_cast<std::size_t>(from) * pens_.size() + static_cast<std::size_t>(to);
  }
  void relax(int state, std::int64_t cost, int from, Step step, int count = 0);
  [[nodiscard]] Cursor cursorAt(int cell, int place) const;
  [[nodiscard]] bool isRight(int cell, int erase) const;
  [[nodiscard]] int placeAfterWriting(int cell) const;
  [[nodiscard]] std::int64_t moveCost(const Cursor& from, int cell);
  [[nodiscard]] std::int64_t finalMoveCost(const Cursor& from) const;
  void finish(std::int64_t cost, int from, Step step, int count, const Cursor& cursor);
  void jump(std::int64_t cost, int from, const Key& key, int cell, Step step, int count);
  void sameCellSteps(int cell);
  void forwardSteps(int cell);
  [[nodiscard]] std::string stepBytes(int state, const Back& back) const;
  [[nodiscard]] std::string finalMoveBytes(const Cursor& from) const;

  const TerminalState& before_;
  const TerminalState& after_;
  const TerminalTraits& traits_;
  std::vector<Pen> pens_;
  std::vector<std::vector<int>> penFits_;  // per cell: the pens that draw it
  std::vector<bool> erasingPen_;           // per pen
  // Entry 0 is a filler for a screen not erased, so that index 0 can mean the old contents.
  std::vector<Colour> eraseColours_;       // erase 1..: the background erased to
  std::vector<int> erasePenColour_;        // per pen: its erase index, or 0
  int erases_ = 1;
  std::vector<Look> target_;
  std::vector<Look> previous_;
  // The first cell from here on that does not yet look as wanted, or kCells if none is left. It
  // has an entry for kCells itself, so a run ending at the last cell can be looked up too.
  std::vector<std::vector<int>> nextWrong_;  // per erase, per cell
  std::vector<int> sameRun_;                 // per cell: cells from it that look alike
  std::vector<int> blankRun_;                // per cell and erase colour: see eraseRun
  std::vector<std::int64_t> cost_;
  std::vector<Back> back_;
  std::vector<std::string> sgr_;  // pens x pens
  // Lengths of moves already worked out by moveCost, as the same move is asked for from many
  // states.
  std::unordered_map<std::int64_t, std::int64_t> moves_;
  // The cheapest complete way so far, final cursor move included, with its last step and the
  // cursor before that move.
  std::int64_t best_ = std::numeric_limits<std::int64_t>::max();
  Back bestBack_;
  Cursor bestCursor_;
  int startPen_ = 0;
};

// A quarter of the maximum leaves room to add step costs without overflow.
constexpr std::int64_t kUnreached = std::numeric_limits<std::int64_t>::max() / 4;
constexpr int kRewriteReach = 8;  // a move costs at most this many bytes more than a glyph

// Collects the pens worth considering and derives the tables indexed by them. target_ must be
// filled first, since the list of fitting pens compares against it. Each cell's own pen is among
// them, so no cell is left without a pen that draws it.
void Programme::choosePens() {
  std::set<Pen> pens;
  std::set<Pen> bases;
  const Pen startPen = penOf(before_.pen);
  pens.insert(startPen);
  pens.insert(Pen{});
  bases.insert(startPen);
  bases.insert(Pen{});
  std::vector<Look> blanks;
  for (const VTermScreenCell& cell : after_.cells) {
    const Pen pen = penOf(cell);
    const Look look = lookOf(cell);
    if (isBlank(look.glyph)) {
      if (std::find(blanks.begin(), blanks.end(), look) == blanks.end()) {
        blanks.push_back(look);
      }
      pens.insert(pen);
      continue;
    }
    pens.insert(pen);
    bases.insert(pen);
    Pen flipped = pen;
    flipped.reverse = !pen.reverse;
    std::swap(flipped.foreground, flipped.background);
    // Swapping the colours and toggling reverse draws the same glyph, but may be cheaper to reach.
    // No SGR puts the default background in the foreground slot or the reverse, so red on the
    // default background has no flipped form.
    if (flipped.foreground != kDefaultBackground && flipped.background != kDefaultForeground) {
      pens.insert(flipped);
      bases.insert(flipped);
    }
  }
  // A blank leaves most of a pen free, so each blank look is combined with the pens used for
  // glyphs. Keeping their bold, blink and foreground lets a path cross blanks without dropping
  // attributes that the next glyph needs.
  for (const Look& blank : blanks) {
    for (const Pen& base : bases) {
      Pen plain = base;
      plain.reverse = false;
      plain.underline = blank.attributes != 0;
      plain.background = blank.background;
      if (plain.underline) {
        plain.foreground = blank.foreground;
      }
      if (plain.background != kDefaultForeground && plain.foreground != kDefaultBackground) {
        pens.insert(plain);
      }
      Pen reversed = base;
      reversed.reverse = true;
      reversed.underline = blank.attributes != 0;
      // In reverse video the visible background comes from the foreground slot, so the blank's
      // background goes there, and the underline's colour goes to the background slot.
      reversed.foreground = blank.background;
      if (reversed.underline) {
        reversed.background = blank.foreground;
      }
      if (reversed.foreground != kDefaultBackground && reversed.background != kDefaultForeground) {
        pens.insert(reversed);
      }
    }
  }
  pens_.assign(pens.begin(), pens.end());
  startPen_ = static_cast<int>(std::find(pens_.begin(), pens_.end(), startPen) - pens_.begin());
  const int count = static_cast<int>(pens_.size());
  // The bytes between every two pens are prepared once, as the innermost loop needs their lengths
  // for each state.
  sgr_.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(count));
  for (int from = 0; from < count; ++from) {
    for (int to = 0; to < count; ++to) {
      sgr_[sgrIndex(from, to)] = sgrBytes(pens_[static_cast<std::size_t>(from)],
                                          pens_[static_cast<std::size_t>(to)], traits_);
    }
  }
  // Pens an erase may be sent with: no reverse video or underline, whose erased cells
  // every terminal shows alike; their background only where the entry has bce.
  eraseColours_.assign(1, kAnyColour);
  erasingPen_.assign(pens_.size(), false);
  erasePenColour_.assign(pens_.size(), 0);
  for (std::size_t pen = 0; pen < pens_.size(); ++pen) {
    const Pen& p = pens_[pen];
    if (p.reverse || p.underline ||
        (!traits_.backColorErase && p.background != kDefaultBackground)) {
      continue;
    }
    erasingPen_[pen] = true;
    // Pens with the same background erase alike and share one index, which keeps the number of
    // states down. The filler at 0 matches no pen, so an erasing pen gets an index of at least 1.
    auto at = std::find(eraseColours_.begin(), eraseColours_.end(), p.background);
    if (at == eraseColours_.end()) {
      eraseColours_.push_back(p.background);
      at = eraseColours_.end() - 1;
    }
    erasePenColour_[pen] = static_cast<int>(at - eraseColours_.begin());
  }
  erases_ = static_cast<int>(eraseColours_.size());
  penFits_.resize(kCells);
  for (int cell = 0; cell < kCells; ++cell) {
    for (int pen = 0; pen < count; ++pen) {
      if (lookOf(target_[static_cast<std::size_t>(cell)].glyph,
                 pens_[static_cast<std::size_t>(pen)]) == target_[static_cast<std::size_t>(cell)]) {
        penFits_[static_cast<std::size_t>(cell)].push_back(pen);
      }
    }
  }
}

// Both tables are filled from the last cell backwards, each entry building on the one after it. If
// cells 3 and 7 are wrong, cells 0 to 3 give 3 and cells 4 to 7 give 7.
void Programme::findRuns() {
  nextWrong_.assign(static_cast<std::size_t>(erases_), std::vector<int>(kCells + 1, kCells));
  for (int erase = 0; erase < erases_; ++erase) {
    for (int cell = kCells - 1; cell >= 0; --cell) {
      nextWrong_[static_cast<std::size_t>(erase)][static_cast<std::size_t>(cell)] =
          isRight(cell, erase)
              ? nextWrong_[static_cast<std::size_t>(erase)][static_cast<std::size_t>(cell) + 1]
              : cell;
    }
  }
  sameRun_.assign(kCells, 1);
  for (int cell = kCells - 2; cell >= 0; --cell) {
    // A run stops at the end of its row, so a repeat built on it does not cross a line.
    if ((cell + 1) % kBoundColumns != 0 &&
        target_[static_cast<std::size_t>(cell)] == target_[static_cast<std::size_t>(cell) + 1]) {
      sameRun_[static_cast<std::size_t>(cell)] = sameRun_[static_cast<std::size_t>(cell) + 1] + 1;
    }
  }
}

bool Programme::isRight(int cell, int erase) const {
  const Look& wanted = target_[static_cast<std::size_t>(cell)];
  // With erase 0 the cell still shows the old screen; otherwise an erase has blanked it in that
  // index's background.
  if (erase == 0) {
    return wanted == previous_[static_cast<std::size_t>(cell)];
  }
  return wanted == erasedLook(eraseColours_[static_cast<std::size_t>(erase)]);
}

Cursor Programme::cursorAt(int cell, int place) const {
  if (place == kOnCell) {
    return {cell / kBoundColumns + 1, cell % kBoundColumns + 1, false};
  }
  // In the other two places the cell is the first of the next row while the cursor is still in the
  // last column of the row before, hence cell - 1. That also holds for kCells, one past the
  // screen.
  return {(cell - 1) / kBoundColumns + 1, kBoundColumns, place == kWrapPending};
}

// Where the cursor is after a glyph in the cell: on the next, or at the end of the row;
// -1 where the glyph would scroll the screen.
int Programme::placeAfterWriting(int cell) const {
  if ((cell + 1) % kBoundColumns != 0) {
    return kOnCell;
  }
  if (!traits_.autoWrap) {
    return kStuckAtEnd;
  }
  // With neither a pending wrap nor a missing am, the cursor goes straight to the next row, and
  // after the last cell the screen would scroll.
  if (traits_.wrapPending) {
    return kWrapPending;
  }
  return cell + 1 == kCells ? -1 : kOnCell;
}

std::int64_t Programme::moveCost(const Cursor& from, int cell) {
  const std::int64_t key =
      ((std::int64_t{from.row} * 128 + from.column) * 2 + (from.pending ? 1 : 0)) * 4096 + cell;
  const auto found = moves_.find(key);
  if (found != moves_.end()) {
    return found->second;
  }
  const auto cost = static_cast<std::int64_t>(
      moveBytes(from, cell / kBoundColumns + 1, cell % kBoundColumns + 1, traits_).size());
  moves_.emplace(key, cost);
  return cost;
}

std::string Programme::finalMoveBytes(const Cursor& from) const {
  // Hidden or not, the cursor ends where the program left it: a screen reader follows it.
  if (from.pending == after_.wrapPending && from.row == after_.row &&
      from.column == after_.column) {
    return {};
  }
  // Same bytes as finalMoveCost charges, since that function measures this string.
  return moveBytes(from, after_.row, after_.column, traits_);
}

std::int64_t Programme::finalMoveCost(const Cursor& from) const {
  return static_cast<std::int64_t>(finalMoveBytes(from).size());
}

void Programme::relax(int state, std::int64_t cost, int from, Step step, int count) {
  // The strict comparison keeps the first of equally cheap ways, so trying the same step twice
  // changes nothing.
  if (cost < cost_[static_cast<std::size_t>(state)]) {
    cost_[static_cast<std::size_t>(state)] = cost;
    back_[static_cast<std::size_t>(state)] = {from, step, static_cast<std::int16_t>(count)};
  }
}

void Programme::finish(std::int64_t cost, int from, Step step, int count, const Cursor& cursor) {
  const std::int64_t total = cost + finalMoveCost(cursor);
  if (total < best_) {
    best_ = total;
    bestBack_ = {from, step, static_cast<std::int16_t>(count)};
    bestCursor_ = cursor;
  }
}

// From a state whose cursor is still at `key`, over cells already right to `cell` (or
// to the end, where only the cursor's last place is left).
void Programme::jump(std::int64_t cost, int from, const Key& key, int cell, Step step, int count) {
  const Cursor cursor = cursorAt(key.cell, key.place);
  // Past the end there is no cell to move to, so the way is complete and only the move to the
  // final cursor position is added.
  if (cell == kCells) {
    finish(cost, from, step, count, cursor);
    return;
  }
  relax(index({cell, kOnCell, key.erase, key.set, key.pen}), cost + moveCost(cursor, cell), from,
        step, count);
}

// Steps that leave the cell alone: pens, line set and erasing the display. They run before
// forwardSteps for the same cell, which then starts from the improved costs.
void Programme::sameCellSteps(int cell) {
  const int pens = static_cast<int>(pens_.size());
  const auto penPass = [&] {
    for (int place = 0; place < kPlaces; ++place) {
      for (int erase = 0; erase < erases_; ++erase) {
        for (int set = 0; set < 2; ++set) {
          for (int pen = 0; pen < pens; ++pen) {
            const int state = index({cell, place, erase, set, pen});
            const std::int64_t cost = cost_[static_cast<std::size_t>(state)];
            if (cost >= kUnreached) {
              continue;
            }
            // Only pens that draw this cell are worth changing to here; a pen needed later is
            // picked up at the cell that needs it.
            for (const int to : penFits_[static_cast<std::size_t>(cell)]) {
              if (to != pen) {
                relax(index({cell, place, erase, set, to}),
                      cost + static_cast<std::int64_t>(sgr_[sgrIndex(pen, to)].size()), state,
                      Step::kPen);
              }
            }
            const int other = 1 - set;
            if (!traits_.lineSetGlyphs.empty()) {
              const std::size_t switchBytes =
                  other == kLinesSet ? (before_.secondSetIsLines ? 1 : traits_.toLineSet.size())
                                     : (before_.secondSetIsLines ? 1 : traits_.fromLineSet.size());
              relax(index({cell, place, erase, other, pen}),
                    cost + static_cast<std::int64_t>(switchBytes), state, Step::kSet);
            }
          }
        }
      }
    }
  };
  penPass();
  if (traits_.eraseDisplay) {
    for (int erase = 0; erase < erases_; ++erase) {
      for (int set = 0; set < 2; ++set) {
        for (int pen = 0; pen < pens; ++pen) {
          // The erase starts at the cursor, so it must stand on the cell itself. The cells before
          // it are right and are not touched.
          const int state = index({cell, kOnCell, erase, set, pen});
          const std::int64_t cost = cost_[static_cast<std::size_t>(state)];
          if (cost >= kUnreached || !erasingPen_[static_cast<std::size_t>(pen)]) {
            continue;
          }
          // ESC[J is 3 bytes. The state changes only in its erase index: from here on the screen
          // is compared with blanks in the pen's background.
          relax(index({cell, kOnCell, erasePenColour_[static_cast<std::size_t>(pen)], set, pen}),
                cost + 3, state, Step::kEraseAll);
        }
      }
    }
    // The pen that suited the erase may not suit the first glyph, so pens and sets are tried again
    // on the erased screen.
    penPass();
  }
}

// Steps from here lead to later cells or to the end. Because solve visits cells in rising order,
// the costs at this cell are settled when these steps read them.
void Programme::forwardSteps(int cell) {
  const int pens = static_cast<int>(pens_.size());
  const Look& wanted = target_[static_cast<std::size_t>(cell)];
  const int written = placeAfterWriting(cell);
  for (int place = 0; place < kPlaces; ++place) {
    for (int erase = 0; erase < erases_; ++erase) {
      const int wrong = nextWrong_[static_cast<std::size_t>(erase)][static_cast<std::size_t>(cell)];
      for (int set = 0; set < 2; ++set) {
        const std::optional<std::string> glyph = glyphBytes(wanted.glyph, set, traits_);
        for (int pen = 0; pen < pens; ++pen) {
          const int state = index({cell, place, erase, set, pen});
          const std::int64_t cost = cost_[static_cast<std::size_t>(state)];
          if (cost >= kUnreached) {
            continue;
          }
          const Key key{cell, place, erase, set, pen};
          // Over cells that are right already.
          if (wrong > cell) {
            // Landing a few cells early and rewriting what is right can be cheaper: to column 3, a
            // carriage return and two glyphs take 3 bytes, while ESC[3G takes 4. Beyond
            // kRewriteReach cells this cannot pay.
            for (int to = std::max(cell + 1, wrong - kRewriteReach); to <= wrong; ++to) {
              jump(cost, state, key, to, Step::kSkip, 0);
            }
          }
          const bool fits = std::find(penFits_[static_cast<std::size_t>(cell)].begin(),
                                      penFits_[static_cast<std::size_t>(cell)].end(),
                                      pen) != penFits_[static_cast<std::size_t>(cell)].end();
          // With the wrap pending a glyph still lands on this cell, because the wrap comes first.
          // Stuck at the end it would overwrite the last column, and a negative place means the
          // screen would scroll.
          if (glyph && fits && place != kStuckAtEnd && written >= 0) {
            const auto glyphCost = static_cast<std::int64_t>(glyph->size());
            const int next = cell + 1;
            relax(index({next, next % kBoundColumns == 0 ? written : kOnCell, erase, set, pen}),
                  cost + glyphCost, state, Step::kGlyph);
            const int run = sameRun_[static_cast<std::size_t>(cell)];
            if (traits_.repeat && run >= 2) {
              // The whole run, or only as far as its last wrong cell.
              int needed = run;
              // Cells at the tail that are right already need no repeat, but at least 2 are kept,
              // since the repeat must cover one cell beyond the glyph. A run of 10 with its last 3
              // right gives 7.
              while (needed > 2 && isRight(cell + needed - 1, erase)) {
                --needed;
              }
              // Both lengths are tried: the longer carries the cursor further, while the shorter
              // may end in a better place or stop before a cell that would scroll. A run of 10
              // costs 5 bytes for a one-byte glyph: the glyph and ESC[9b.
              for (const int count : {run, needed}) {
                const int last = cell + count - 1;
                const int after = placeAfterWriting(last);
                if (after < 0) {
                  continue;
                }
                const std::string repeat =
                    std::string(kCsi) + number(count - 1, true, traits_) + "b";
                relax(index({last + 1, (last + 1) % kBoundColumns == 0 ? after : kOnCell, erase,
                             set, pen}),
                      cost + glyphCost + static_cast<std::int64_t>(repeat.size()), state,
                      Step::kRepeat, count);
              }
            }
          }
          // Blanks erased in the pen's background, then on past cells already right.
          if (place == kOnCell && erasingPen_[static_cast<std::size_t>(pen)] &&
              (traits_.eraseCharacters || traits_.eraseLine)) {
            const Look erased = erasedLook(eraseColours_[static_cast<std::size_t>(
                erasePenColour_[static_cast<std::size_t>(pen)])]);
            int count = 0;
            // Counts the cells from here, within the row, that should look just like an erased
            // one.
            while (cell + count < kCells &&
                   (cell + count) / kBoundColumns == cell / kBoundColumns &&
                   target_[static_cast<std::size_t>(cell) + static_cast<std::size_t>(count)] ==
                       erased) {
              ++count;
            }
            // Nothing to erase ends this pen's turn, so a step added below this block would be
            // skipped as well.
            if (count == 0) {
              continue;
            }
            const bool toRowEnd = (cell + count) % kBoundColumns == 0;
            std::int64_t eraseCost = kUnreached;
            if (traits_.eraseCharacters) {
              // ESC[, the count and X: 5 cells take 4 bytes.
              eraseCost =
                  static_cast<std::int64_t>(kCsi.size() + 1 + number(count, true, traits_).size());
            }
            if (toRowEnd && traits_.eraseLine) {
              // ESC[K erases to the end of the row in 3 bytes whatever the count, so it fits only
              // when the blanks reach that end.
              eraseCost = std::min<std::int64_t>(eraseCost, 3);
            }
            const int resume =
                nextWrong_[static_cast<std::size_t>(erase)]
                          [static_cast<std::size_t>(cell) + static_cast<std::size_t>(count)];
            for (int to = std::max(cell + count, resume - kRewriteReach); to <= resume; ++to) {
              // Erasing does not move the cursor, so the move is measured from the key's own cell
              // and not from the end of the blanks.
              jump(cost + eraseCost, state, key, to, Step::kEraseRun, count);
            }
          }
        }
      }
    }
  }
}

// Gives the bytes of one step, making the choices its cost was based on. State -1 stands for the
// end of the screen, where there is no key to read; it arrives with start, skip and erase steps,
// which check for it.
std::string Programme::stepBytes(int state, const Back& back) const {
  const Key key = keyOf(state);
  switch (back.step) {
    case Step::kNone:
      return {};
    case Step::kStart: {
      if (state < 0) {
        return {};
      }
      const Cursor start{before_.row, before_.column, before_.wrapPending};
      return key.cell == kCells ? std::string()
                                : moveBytes(start, key.cell / kBoundColumns + 1,
                                            key.cell % kBoundColumns + 1, traits_);
    }
    case Step::kPen:
      return sgr_[sgrIndex(keyOf(back.from).pen, key.pen)];
    case Step::kSet:
      if (before_.secondSetIsLines) {
        return key.set == kLinesSet ? "\x0e" : "\x0f";
      }
      return key.set == kLinesSet ? traits_.toLineSet : traits_.fromLineSet;
    case Step::kEraseAll:
      return "\x1b[J";
    case Step::kGlyph:
    case Step::kRepeat: {
      // The glyph belongs to the cell the step left, written with the set in force there. The
      // optional holds a value, because forwardSteps takes this step only when it does.
      const Key from = keyOf(back.from);
      std::string bytes =
          *glyphBytes(target_[static_cast<std::size_t>(from.cell)].glyph, from.set, traits_);
      if (back.step == Step::kRepeat) {
        bytes += std::string(kCsi) + number(back.count - 1, true, traits_) + "b";
      }
      return bytes;
    }
    case Step::kSkip:
    case Step::kEraseRun: {
      const Key from = keyOf(back.from);
      std::string bytes;
      if (back.step == Step::kEraseRun) {
        const bool toRowEnd = (from.cell + back.count) % kBoundColumns == 0;
        const std::string ech = std::string(kCsi) + number(back.count, true, traits_) + "X";
        // Picks as the cost did: ESC[K where the run reaches the row's end and the counted erase
        // is missing or longer than 3 bytes.
        bytes = toRowEnd && traits_.eraseLine && (!traits_.eraseCharacters || ech.size() > 3)
                    ? std::string("\x1b[K")
                    : ech;
      }
      // At the end of the screen the move is left to finalMoveBytes, which solve adds itself.
      if (state >= 0) {
        bytes += moveBytes(cursorAt(from.cell, from.place), key.cell / kBoundColumns + 1,
                           key.cell % kBoundColumns + 1, traits_);
      }
      return bytes;
    }
  }
  return {};
}

// Fills the looks, chooses pens, finds runs, relaxes the cells in order and then reads the
// cheapest way backwards. That order is required: choosePens reads target_, and findRuns needs the
// erase colours it sets up.
std::string Programme::solve() {
  target_.resize(kCells);
  previous_.resize(kCells);
  for (int cell = 0; cell < kCells; ++cell) {
    target_[static_cast<std::size_t>(cell)] = lookOf(after_.cells[static_cast<std::size_t>(cell)]);
    previous_[static_cast<std::size_t>(cell)] =
        lookOf(before_.cells[static_cast<std::size_t>(cell)]);
  }
  choosePens();
  findRuns();
  const std::size_t states = static_cast<std::size_t>(kCells + 1) * kPlaces *
                             static_cast<std::size_t>(erases_) * 2 * pens_.size();
  cost_.assign(states, kUnreached);
  back_.assign(states, Back{});
  // The start: the cursor where it is, or moved to where the first change is near.
  const Cursor start{before_.row, before_.column, before_.wrapPending};
  const int set = before_.inLineSet ? kLinesSet : kAsciiSet;
  const int first = nextWrong_[0][0];
  // Cell 0 is offered as well, since clearing the screen and drawing it anew may be cheaper than
  // many small changes.
  std::vector<int> starts = {0};
  for (int cell = std::max(0, first - kRewriteReach); cell <= first; ++cell) {
    starts.push_back(cell);
  }
  for (const int cell : starts) {
    // No cell differs, so only the cursor may have to move.
    if (cell == kCells) {
      finish(0, -1, Step::kStart, 0, start);
      continue;
    }
    relax(index({cell, kOnCell, 0, set, startPen_}),
          static_cast<std::int64_t>(
              moveBytes(start, cell / kBoundColumns + 1, cell % kBoundColumns + 1, traits_).size()),
          -1, Step::kStart);
  }
  // Or no move at all, where the cells before the cursor are right already.
  const int here = start.pending ? start.row * kBoundColumns
                                 : (start.row - 1) * kBoundColumns + start.column - 1;
  if (here <= first) {
    // Costs nothing and has no state before it, so the walk back ends here without bytes.
    relax(index({here, start.pending ? kWrapPending : kOnCell, 0, set, startPen_}), 0, -1,
          Step::kNone);
  }
  for (int cell = 0; cell < kCells; ++cell) {
    sameCellSteps(cell);
    forwardSteps(cell);
  }
  // The end of the screen reached by writing its last cell.
  for (int place = 0; place < kPlaces; ++place) {
    for (int erase = 0; erase < erases_; ++erase) {
      for (int s = 0; s < 2; ++s) {
        for (int pen = 0; pen < static_cast<int>(pens_.size()); ++pen) {
          const int state = index({kCells, place, erase, s, pen});
          if (cost_[static_cast<std::size_t>(state)] < kUnreached) {
            finish(cost_[static_cast<std::size_t>(state)], state, Step::kNone, 0,
                   cursorAt(kCells, place));
          }
        }
      }
    }
  }
  // best_ begins above this limit and finish only lowers it, so reaching here means no way was
  // completed. That can happen where the last cell cannot be written without scrolling.
  if (best_ >= kUnreached) {
    throw std::runtime_error("no way to paint the screen was found");
  }
  // Back from the end: the last step's bytes, then each state's own step.
  std::vector<std::string> pieces;
  pieces.push_back(finalMoveBytes(bestCursor_));
  // Without a step the end was reached by writing the last cell, and that state's own bytes come
  // from the loop below.
  if (bestBack_.step != Step::kNone) {
    pieces.push_back(stepBytes(-1, bestBack_));
  }
  for (int state = bestBack_.from; state >= 0;) {
    const Back& back = back_[static_cast<std::size_t>(state)];
    pieces.push_back(stepBytes(state, back));
    state = back.from;
  }
  std::string bytes;
  // The pieces were gathered from the end to the start, so they are joined in reverse.
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
    bytes += *piece;
  }
  // Guards the rule that stepBytes and the relaxed costs describe the same bytes; a new step or a
  // changed choice in just one of them ends here.
  if (static_cast<std::int64_t>(bytes.size()) != best_) {
    throw std::runtime_error("the bound's bytes (" + std::to_string(bytes.size()) +
                             ") are not its cost (" + std::to_string(best_) + ")");
  }
  return bytes;
}

// ---------------------------------------------------------------------------------------
// The emulator.

struct Emulator {
  std::unique_ptr<VTerm, decltype(&vterm_free)> vterm;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  bool cursorVisible = true;

  explicit Emulator(bool utf8) : vterm(vterm_new(kBoundRows, kBoundColumns), &vterm_free) {
    vterm_set_utf8(vterm.get(), utf8 ? 1 : 0);
    // Replies the emulator would send, such as a cursor position report, have nowhere to go and
    // are dropped.
    vterm_output_set_callback(
        vterm.get(), [](const char*, std::size_t, void*) {}, nullptr);
    screen = vterm_obtain_screen(vterm.get());
    callbacks.settermprop = [](VTermProp property, VTermValue* value, void* user) {
      if (property == VTERM_PROP_CURSORVISIBLE) {
        static_cast<Emulator*>(user)->cursorVisible = value->boolean != 0;
      }
      return 1;
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    // Enabled so that output that switches to the alternate screen is followed; without it
    // libvterm has no second buffer to show.
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
  }
  void feed(std::string_view bytes) { vterm_input_write(vterm.get(), bytes.data(), bytes.size()); }
  [[nodiscard]] VTermPos cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm.get()), &position);
    return position;
  }
};

}  // namespace

TerminalTraits traitsOf(const std::string& term, GlyphBytes glyphs, bool repeatShown) {
  const std::map<std::string, std::string> entry = entryOf(term);
  const auto has = [&](const char* name) { return entry.count(name) != 0; };
  // Compares with the text as infocmp spells it, so a capability written in another form counts as
  // absent. The search builds these sequences itself and may use one only if the terminal takes
  // exactly that form.
  const auto is = [&](const char* name, std::string_view value) {
    const auto found = entry.find(name);
    return found != entry.end() && found->second == value;
  };
  TerminalTraits traits;
  traits.glyphs = glyphs;
  traits.repeat = repeatShown && is("rep", "%p1%c\\E[%p2%{1}%-%db");
  traits.eraseCharacters = is("ech", "\\E[%p1%dX");
  traits.eraseLine = is("el", "\\E[K");
  traits.eraseDisplay = is("ed", "\\E[J");
  traits.backColorErase = has("bce");
  traits.autoWrap = has("am");
  traits.wrapPending = has("xenl");
  traits.rowAddress = is("vpa", "\\E[%i%p1%dd");
  traits.columnAddress = is("hpa", "\\E[%i%p1%dG");
  // All four directions are needed, because one flag allows every counted move.
  traits.relativeMoves = is("cuf", "\\E[%p1%dC") && is("cub", "\\E[%p1%dD") &&
                         is("cuu", "\\E[%p1%dA") && is("cud", "\\E[%p1%dB");
  traits.upAsReverseIndex = is("cuu1", "\\EM");
  traits.backspace = is("cub1", "^H");
  traits.tabs = is("ht", "^I");
  const auto sgr0 = entry.find("sgr0");
  traits.omittedParameters =
      sgr0 != entry.end() && unescaped(sgr0->second).find("\x1b[m") != std::string::npos;
  if (isPcAnsi(term)) {
    traits.eraseCharacters = false;
    traits.columnAddress = false;
    traits.rowAddress = false;
    traits.eraseDisplay = false;
    traits.attributesOff = false;
  }
  const auto acsc = entry.find("acsc");
  // UTF-8 reaches line glyphs without a second set. Leaving lineSetGlyphs empty also turns off set
  // switches in the search.
  if (glyphs != GlyphBytes::kUtf8 && acsc != entry.end() && has("smacs") && has("rmacs")) {
    const std::string pairs = unescaped(acsc->second);
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
      // acsc pairs a VT100 letter with the byte to send. Only letters that stand for themselves
      // are kept, since glyphBytes sends the letter unchanged: the pair qq adds q.
      if (pairs[i] == pairs[i + 1]) {
        traits.lineSetGlyphs += pairs[i];
      }
    }
    traits.toLineSet = unescaped(entry.at("smacs"));
    traits.fromLineSet = unescaped(entry.at("rmacs"));
  }
  return traits;
}

// Replays the bytes on a freshly reset emulator, so they must be all the output since the start
// and not just the latest part.
TerminalState stateAfter(std::string_view bytes, bool utf8) {
  Emulator emulator(utf8);
  emulator.feed(bytes);
  TerminalState state;
  for (int cell = 0; cell < kCells; ++cell) {
    vterm_screen_get_cell(emulator.screen, VTermPos{cell / kBoundColumns, cell % kBoundColumns},
                          &state.cells[static_cast<std::size_t>(cell)]);
  }
  VTermState* vtermState = vterm_obtain_state(emulator.vterm.get());
  VTermValue value{};
  const auto attribute = [&](VTermAttr which) {
    vterm_state_get_penattr(vtermState, which, &value);
    return value.boolean != 0;
  };
  state.pen.attrs.bold = attribute(VTERM_ATTR_BOLD) ? 1 : 0;
  vterm_state_get_penattr(vtermState, VTERM_ATTR_UNDERLINE, &value);
  // libvterm reports underline as a style number, not a flag; any style counts as underlined.
  state.pen.attrs.underline = value.number != 0 ? 1 : 0;
  state.pen.attrs.blink = attribute(VTERM_ATTR_BLINK) ? 1 : 0;
  state.pen.attrs.reverse = attribute(VTERM_ATTR_REVERSE) ? 1 : 0;
  vterm_state_get_penattr(vtermState, VTERM_ATTR_FOREGROUND, &value);
  state.pen.fg = value.color;
  vterm_state_get_penattr(vtermState, VTERM_ATTR_BACKGROUND, &value);
  state.pen.bg = value.color;
  const VTermPos cursor = emulator.cursor();
  state.row = cursor.row + 1;
  state.column = cursor.col + 1;
  state.cursorVisible = emulator.cursorVisible;
  if (state.column == kBoundColumns) {
    // A glyph written now lands on the next row only where the wrap is pending.
    Emulator probe(utf8);
    probe.feed(bytes);
    // On a second emulator, since the extra glyph would spoil the first. With a pending wrap the X
    // goes to column 0 of the next row and leaves the cursor at index 1; otherwise the cursor
    // stays in the last column.
    probe.feed("X");
    state.wrapPending = probe.cursor().col == 1;
  }
  // The line set in force: the last designations and shifts.
  bool firstIsLines = false;
  bool shifted = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Read from the bytes themselves: ESC ) 0 followed by a shift out leaves the second set in
    // force with lines in it, so inLineSet becomes true. ESC c puts everything back.
    const char byte = bytes[i];
    if (byte == '\x0e') {
      shifted = true;
    } else if (byte == '\x0f') {
      shifted = false;
    } else if (byte == '\x1b' && i + 2 < bytes.size() &&
               (bytes[i + 1] == '(' || bytes[i + 1] == ')')) {
      (bytes[i + 1] == '(' ? firstIsLines : state.secondSetIsLines) = bytes[i + 2] == '0';
    } else if (byte == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == 'c') {
      firstIsLines = shifted = state.secondSetIsLines = false;
    }
  }
  state.inLineSet = shifted ? state.secondSetIsLines : firstIsLines;
  return state;
}

std::string cheapestChange(const TerminalState& before, const TerminalState& after,
                           const TerminalTraits& traits) {
  // A new programme for each call, as its tables serve one solve. It throws if no way is found or
  // the bytes do not match the cost.
  return Programme(before, after, traits).solve();
}

// Compares what can be seen and where the cursor is, so pens that draw alike count as equal.
// Cursor visibility, the pending wrap and the pen in force are not compared.
bool looksTheSame(const TerminalState& a, const TerminalState& b) {
  for (int cell = 0; cell < kCells; ++cell) {
    if (!(lookOf(a.cells[static_cast<std::size_t>(cell)]) ==
          lookOf(b.cells[static_cast<std::size_t>(cell)]))) {
      return false;
    }
  }
  return a.row == b.row && a.column == b.column;
}

// Adds up the bytes of ESC =, ESC > and the private modes set or reset with h or l: ESC[?25l
// counts 6. Other sequences starting with ESC[? add nothing.
std::size_t modeSwitchBytes(std::string_view bytes) {
  std::size_t total = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      continue;
    }
    if (bytes[i + 1] == '=' || bytes[i + 1] == '>') {
      total += 2;
      ++i;
      continue;
    }
    if (bytes[i + 1] == '[' && i + 2 < bytes.size() && bytes[i + 2] == '?') {
      std::size_t end = i + 3;
      while (end < bytes.size() &&
             ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
        ++end;
      }
      // A sequence cut off at the end of the input, or with another final letter, is not counted,
      // and the scan goes on from its second byte.
      if (end < bytes.size() && (bytes[end] == 'h' || bytes[end] == 'l')) {
        total += end + 1 - i;
        i = end;
      }
    }
  }
  return total;
}

// Gives the length of the opening stretch up to and including its last ESC[6n, or 0 if there is
// none. The stretch may hold text, carriage returns and repeats; any other sequence or control
// byte ends it. For a, ESC[6n and a carriage return the result is 5.
std::size_t probeBytes(std::string_view bytes) {
  constexpr std::string_view kQuestion = "\x1b[6n";
  std::size_t end = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::string_view rest = bytes.substr(i);
    // Tested before the general case, where its final n would end the scan.
    if (rest.substr(0, kQuestion.size()) == kQuestion) {
      i += kQuestion.size();
      end = i;
      continue;
    }
    if (rest.substr(0, kCsi.size()) == kCsi) {
      std::size_t final = kCsi.size();
      while (final < rest.size() && rest[final] >= '0' && rest[final] <= '9') {
        ++final;
      }
      if (final == rest.size() || rest[final] != 'b') {
        break;
      }
      i += final + 1;
      continue;
    }
    // Unsigned, so that bytes from 0x80 on count as text and not as values below 0x20.
    const auto byte = static_cast<unsigned char>(rest.front());
    if (byte != '\r' && byte < 0x20) {
      break;
    }
    ++i;
  }
  return end;
}

}  // namespace bench
