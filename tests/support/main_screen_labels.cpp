/*
 * Checks the main screen on a terminal session, cell by cell, and answers the question that
 * precedes it. The cell checks stop at the first mismatch; only confirmStart waits and types.
 */
#include "tests/support/main_screen_labels.h"

#include "console/screen/screen.h"

namespace testing_support {

// A blank shows no foreground, so a terminal may keep any there.
bool labelIn(const TerminalSession& session, int item, int background) {
  // Covers columns 4 to 34, blanks after a short label included, so a partly moved highlight
  // fails.
  for (int column = kLabelColumn; column < kLabelColumn + kLabelWidth; ++column) {
    const CellView cell = session.cell(itemRow(item), column);
    const bool foregroundOk = cell.glyph == U' ' || cell.foreground == console::kYellow;
    if (cell.background != background || !foregroundOk) {
      return false;
    }
  }
  return true;
}

bool everyWindowCellButTheClock(const std::function<bool(int, int)>& shows) {
  for (int row = 1; row <= console::kWindowBottom; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      if (!isClockCell(row, column) && !shows(row, column)) {
        return false;
      }
    }
  }
  return true;
}

bool confirmStart(TerminalSession& session, std::chrono::milliseconds timeout) {
  if (!session.waitForText(kStartPrompt, timeout)) {
    return false;
  }
  // The carriage return is the Enter key as a terminal sends it.
  session.type("OK\r");
  return true;
}

}  // namespace testing_support
