#include "console/windows/console_cells.h"

#include "console/base/cp437.h"

namespace console::windows {

namespace {

// Each run is one call into the console, which costs more than writing a few
// unchanged cells again: runs with at most this many unchanged cells between them
// are joined.
constexpr int kGapWorthSkipping = 8;

}  // namespace

ConsoleCell consoleCellOf(const Cell& cell) {
  return {static_cast<char16_t>(cp437ToUnicode(cell.glyph)),
          consoleAttributes(cell.foreground, cell.background)};
}

std::vector<CellRun> ShownFrame::changedRuns(const Screen& screen) const {
  std::vector<CellRun> runs;
  for (int row = 1; row <= kRows; ++row) {
    if (!shown_) {
      runs.push_back({row, 1, kColumns});
      continue;
    }
    const auto& shownRow = (*shown_)[static_cast<std::size_t>(row - 1)];
    std::optional<CellRun> run;
    for (int column = 1; column <= kColumns; ++column) {
      if (screen.cell(row, column) == shownRow[static_cast<std::size_t>(column - 1)]) {
        continue;
      }
      if (run && column - run->last - 1 <= kGapWorthSkipping) {
        run->last = column;
        continue;
      }
      if (run) {
        runs.push_back(*run);
      }
      run = CellRun{row, column, column};
    }
    if (run) {
      runs.push_back(*run);
    }
  }
  return runs;
}

void ShownFrame::remember(const Screen& screen) {
  Rows rows{};
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] =
          screen.cell(row, column);
    }
  }
  shown_ = rows;
}

}  // namespace console::windows
