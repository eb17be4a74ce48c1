/*
 * Feeds terminal output through libvterm and reads back what a user would see. Bytes given to feed
 * change libvterm's screen, which cell, glyph, text and cursor then query, while bells, cursor
 * visibility, scrolled rows and replies come back through static callbacks that find their object
 * by the user pointer. The colour functions turn libvterm's several colour forms back into console
 * colour numbers by one table.
 */
#include "tests/support/emulated_terminal.h"

#include <cstdio>

namespace testing_support {

// Indexed by console colour number. The console and ANSI orders swap red and blue, so console 1,
// blue, is ANSI 4; its palette index 19 is 16 + 3, the cube's blue level 175 being nearest to
// 0xAA. Console 7 takes a grey instead: 248 is 232 + 16, level 168.
const std::array<ConsoleColour, 16> kConsoleColours = {{
    {0, 0x000000, 16},
    {4, 0x0000AA, 19},
    {2, 0x00AA00, 34},
    {6, 0x00AAAA, 37},
    {1, 0xAA0000, 124},
    {5, 0xAA00AA, 127},
    {3, 0xAA5500, 130},
    {7, 0xAAAAAA, 248},
    {8, 0x555555, 240},
    {12, 0x5555FF, 63},
    {10, 0x55FF55, 83},
    {14, 0x55FFFF, 87},
    {9, 0xFF5555, 203},
    {13, 0xFF55FF, 207},
    {11, 0xFFFF55, 227},
    {15, 0xFFFFFF, 231},
}};

namespace {

bool isDefault(const VTermColor& colour) {
  return (colour.type & VTERM_COLOR_DEFAULT_MASK) != 0;
}

bool isIndex(const VTermColor& colour, int index) {
  return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == index;
}

// Packs the channels as 0xRRGGBB to match the table. Only meaningful for a colour of RGB type,
// which callers check first.
std::uint32_t rgbOf(const VTermColor& colour) {
  return (std::uint32_t{colour.rgb.red} << 16U) | (std::uint32_t{colour.rgb.green} << 8U) |
         colour.rgb.blue;
}

}  // namespace

int consoleColour(const VTermColor& colour) {
  if (isDefault(colour)) {
    return kDefaultColour;
  }
  // Eight-colour mode is left out because it cannot tell a bright colour from its base. The other
  // forms do not overlap: ANSI indexes are 0-15 and the table's palette indexes start at 16, so
  // index 4 gives console 1 and index 19 gives it too.
  for (int console = 0; console < static_cast<int>(kConsoleColours.size()); ++console) {
    for (const console::ColorMode mode :
         {console::ColorMode::k16, console::ColorMode::k256, console::ColorMode::k24Bit}) {
      if (showsAs(colour, console, mode)) {
        return console;
      }
    }
  }
  return kOtherColour;
}

bool showsAs(const VTermColor& colour, int console, console::ColorMode mode) {
  // The default mark can accompany an ordinary index or RGB value, so it is tested before either
  // is compared.
  if (isDefault(colour)) {
    return false;
  }
  const ConsoleColour& expected = kConsoleColours.at(static_cast<std::size_t>(console));
  switch (mode) {
    case console::ColorMode::kMono:
      return false;
    case console::ColorMode::k8:
      // Console 9 has ANSI 12, and 12 % 8 is 4, the same index as console 1.
      return isIndex(colour, expected.ansi % 8);
    case console::ColorMode::k16:
      return isIndex(colour, expected.ansi);
    case console::ColorMode::k256:
      return isIndex(colour, expected.paletteIndex);
    case console::ColorMode::k24Bit:
      break;
  }
  return VTERM_COLOR_IS_RGB(&colour) && rgbOf(colour) == expected.rgb;
}

std::string describe(const VTermColor& colour) {
  if (isDefault(colour)) {
    return "default";
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    return "ansi " + std::to_string(colour.indexed.idx);
  }
  // Seven characters, as in #0000AA, and the terminating zero fill the eight bytes exactly.
  std::array<char, 8> hex{};
  std::snprintf(hex.data(), hex.size(), "#%06X", rgbOf(colour));
  return hex.data();
}

EmulatedTerminal::EmulatedTerminal(int rows, int columns, TerminalEncoding encoding)
    : vterm_(vterm_new(rows, columns), &vterm_free) {
  vterm_set_utf8(vterm_.get(), encoding == TerminalEncoding::kUtf8 ? 1 : 0);
  // libvterm keeps this pointer, and the address of callbacks_ below, for later calls. The object
  // must therefore stay where it is, which is why it cannot be copied.
  vterm_output_set_callback(vterm_.get(), &EmulatedTerminal::onOutput, this);
  screen_ = vterm_obtain_screen(vterm_.get());
  callbacks_.bell = &EmulatedTerminal::onBell;
  callbacks_.settermprop = &EmulatedTerminal::onProperty;
  callbacks_.sb_pushline = &EmulatedTerminal::onScroll;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_enable_altscreen(screen_, 1);
  // The screen must be reset before use; the hard reset also clears the cells.
  vterm_screen_reset(screen_, 1);
}

void EmulatedTerminal::feed(std::string_view bytes) {
  vterm_input_write(vterm_.get(), bytes.data(), bytes.size());
}

void EmulatedTerminal::resize(int rows, int columns) {
  vterm_set_size(vterm_.get(), rows, columns);
}

int EmulatedTerminal::rows() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_.get(), &rows, &columns);
  return rows;
}

int EmulatedTerminal::columns() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_.get(), &rows, &columns);
  return columns;
}

VTermScreenCell EmulatedTerminal::cell(int row, int column) const {
  VTermScreenCell cell{};
  // Callers count rows and columns from 1, libvterm from 0.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

char32_t EmulatedTerminal::glyph(int row, int column) const {
  const auto c = static_cast<char32_t>(cell(row, column).chars[0]);
  return c == 0 ? U' ' : c;
}

std::u32string EmulatedTerminal::text() const {
  std::u32string all;
  for (int row = 1; row <= rows(); ++row) {
    for (int column = 1; column <= columns(); ++column) {
      all += glyph(row, column);
    }
  }
  return all;
}

console::Position EmulatedTerminal::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_.get()), &position);
  return console::Position{position.row + 1, position.col + 1};
}

int EmulatedTerminal::onBell(void* user) {
  ++static_cast<EmulatedTerminal*>(user)->bellCount_;
  // A nonzero result tells libvterm that the event was handled.
  return 1;
}

int EmulatedTerminal::onProperty(VTermProp property, VTermValue* value, void* user) {
  if (property == VTERM_PROP_CURSORVISIBLE) {
    static_cast<EmulatedTerminal*>(user)->cursorVisible_ = value->boolean != 0;
  }
  return 1;
}

int EmulatedTerminal::onScroll(int /*columns*/, const VTermScreenCell* /*cells*/, void* user) {
  ++static_cast<EmulatedTerminal*>(user)->scrolledRows_;
  return 1;
}

void EmulatedTerminal::onOutput(const char* bytes, std::size_t length, void* user) {
  const auto& self = *static_cast<EmulatedTerminal*>(user);
  // Without a reply function the terminal's answers are dropped.
  if (self.reply_) {
    self.reply_(std::string_view{bytes, length});
  }
}

}  // namespace testing_support
