// The screen model as a Windows console holds it: cells of a UTF-16 character and
// an attribute word, and the runs of cells that changed since the last frame, which
// are all that is written. Pure: no Windows header, so it is tested on every platform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/screen/screen.h"

namespace console::windows {

// The console's attribute word: the colour numbers are the console's own (blue 1,
// green 2, red 4, bright 8), the background in the high nibble.
[[nodiscard]] constexpr std::uint16_t consoleAttributes(int foreground, int background) {
  return static_cast<std::uint16_t>((foreground & 0xF) | (background & 0xF) << 4);
}

// A CHAR_INFO's fields.
struct ConsoleCell {
  char16_t character;
  std::uint16_t attributes;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

// The glyph through code page 437 (every one is in the Basic Multilingual Plane).
[[nodiscard]] ConsoleCell consoleCellOf(const Cell& cell);

// Columns first..last (1-based) of a row.
struct CellRun {
  int row;
  int first;
  int last;
  friend bool operator==(const CellRun&, const CellRun&) = default;
};

// What the console shows, so that a frame writes only the cells that changed.
class ShownFrame {
 public:
  // The runs of cells that differ from what is shown, row by row; every row when
  // nothing is known about what the console shows.
  [[nodiscard]] std::vector<CellRun> changedRuns(const Screen& screen) const;
  // The screen is now what the console shows.
  void remember(const Screen& screen);
  // The console may show anything now (another program wrote to it, it was resized).
  void forget() { shown_.reset(); }

 private:
  using Rows = std::array<std::array<Cell, kColumns>, kRows>;
  std::optional<Rows> shown_;
};

}  // namespace console::windows
