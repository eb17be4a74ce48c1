// A terminal emulator (libvterm), in UTF-8 mode unless told otherwise, as the tests
// read a terminal: its
// cells, cursor, bells and scrolled rows, with the console's sixteen colours told apart
// whether they arrived as ANSI colours or as the exact VGA palette.
#pragma once

#include <vterm.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "console/base/output_modes.h"
#include "console/screen/screen.h"

namespace testing_support {

// Console colour numbers as read back from the emulator: 0-15 for the sixteen console
// colours.
inline constexpr int kDefaultColour = -1;  // the terminal's own, as after SGR 0
inline constexpr int kOtherColour = -2;    // a colour that is none of the sixteen

// How a terminal shows console colour n, written out independently of the renderer: as
// ANSI colour `ansi` (0-15), as the VGA palette's `rgb` (0xRRGGBB) in 24-bit colour, or
// as the index of the 256-colour palette's cube (16 + 36 r + 6 g + b, levels 0 95 135
// 175 215 255) or greys (232 + n, 8 + 10 n) nearest to it.
struct ConsoleColour {
  int ansi;
  std::uint32_t rgb;
  int paletteIndex;
};
extern const std::array<ConsoleColour, 16> kConsoleColours;

// The console colour a cell's colour shows, in any of the forms; kDefaultColour or
// kOtherColour for anything else.
[[nodiscard]] int consoleColour(const VTermColor& colour);
// True only when the colour is console colour `console` in the form of that colour
// mode. With eight colours a bright colour shows in its base colour (and bold).
[[nodiscard]] bool showsAs(const VTermColor& colour, int console, console::ColorMode mode);
// "default", "ansi 4" or "#0000AA", for a test's failure message.
[[nodiscard]] std::string describe(const VTermColor& colour);

// UTF-8, or one byte per cell as a terminal set to code page 437 (or Latin-1) is.
enum class TerminalEncoding { kUtf8, kOneBytePerCell };

class EmulatedTerminal {
 public:
  explicit EmulatedTerminal(int rows = console::kRows, int columns = console::kColumns,
                            TerminalEncoding encoding = TerminalEncoding::kUtf8);
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  void feed(std::string_view bytes);
  void resize(int rows, int columns);
  // Where the terminal's answers to queries (cursor position, device attributes) go.
  void onReply(std::function<void(std::string_view)> reply) { reply_ = std::move(reply); }

  [[nodiscard]] int rows() const;
  [[nodiscard]] int columns() const;
  // Row and column from 1.
  [[nodiscard]] VTermScreenCell cell(int row, int column) const;
  // The cell's character; an erased cell, which holds none, shows a space.
  [[nodiscard]] char32_t glyph(int row, int column) const;
  // Every cell's glyph, row after row.
  [[nodiscard]] std::u32string text() const;
  [[nodiscard]] console::Position cursor() const;
  [[nodiscard]] bool cursorVisible() const { return cursorVisible_; }
  [[nodiscard]] int bellCount() const { return bellCount_; }
  // Rows scrolled off the top of the screen.
  [[nodiscard]] int scrolledRows() const { return scrolledRows_; }

 private:
  static int onBell(void* user);
  static int onProperty(VTermProp property, VTermValue* value, void* user);
  static int onScroll(int columns, const VTermScreenCell* cells, void* user);
  static void onOutput(const char* bytes, std::size_t length, void* user);

  std::unique_ptr<VTerm, decltype(&vterm_free)> vterm_;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  std::function<void(std::string_view)> reply_;
  bool cursorVisible_ = true;
  int bellCount_ = 0;
  int scrolledRows_ = 0;
};

}  // namespace testing_support
