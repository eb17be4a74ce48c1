// The cheapest bytes that take a terminal's cursor from one place to another: CUP with
// its 1s left out, CR, LF, BS, the relative moves CUU, CUD, CUF and CUB, and the column
// and row addresses (CHA, VPA) where the terminal's entry offers them; each sequence as
// its row of console/render/abilities.h writes and counts it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "console/base/output_modes.h"

namespace console {

// The terminal's cursor; column 81 (the screen's width + 1) means a glyph was just
// written in the last column and the terminal waits to wrap, so only CR or CUP may move
// it.
struct CursorPlace {
  int row;
  int column;
  friend bool operator==(const CursorPlace&, const CursorPlace&) = default;
};

struct CursorMotion {
  LineFeed lineFeed = LineFeed::kMovesDown;
  bool columnAndRowAddress = false;  // CHA and VPA
};

// From an unknown place only CUP is certain.
[[nodiscard]] std::string cheapestMove(std::optional<CursorPlace> from, CursorPlace to,
                                       const CursorMotion& motion);

// The length of cheapestMove's bytes, without them.
[[nodiscard]] std::size_t cheapestMoveLength(std::optional<CursorPlace> from, CursorPlace to,
                                             const CursorMotion& motion);

// CR LF as this terminal's output takes them: where the driver adds the CR, LF alone.
[[nodiscard]] std::string lineStart(LineFeed lineFeed);

}  // namespace console
