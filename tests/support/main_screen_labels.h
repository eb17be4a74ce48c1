// The main screen's item labels as a terminal shows them, for the tests and the
// benchmark that follow the highlight on a real terminal.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "tests/support/terminal_session.h"

namespace testing_support {

inline constexpr int kItemCount = 16;
inline constexpr int kLabelColumn = 4;
inline constexpr int kLabelWidth = 31;
// Where the highlighted item's marker, '>', stands.
inline constexpr int kMarkerColumn = 37;

// The count line below the label box, up to where the count stands.
inline constexpr std::string_view kCountLine = "Menu Options Added So Far : ";

// The start-up question that comes before the main screen.
inline constexpr std::string_view kStartPrompt = "Type 'OK' , in all caps, to continue ";

// Waits for the start-up question and answers OK; false when it never came.
[[nodiscard]] bool confirmStart(TerminalSession& session,
                                std::chrono::milliseconds timeout = std::chrono::seconds{5});

// The clock in the title bar changes by itself, so screens are compared without it.
inline constexpr int kClockFirstColumn = 72;
inline constexpr int kClockLastColumn = 79;

constexpr bool isClockCell(int row, int column) {
  return row == 1 && column >= kClockFirstColumn && column <= kClockLastColumn;
}

// Whether shows(row, column) holds for every cell of rows 1-24 but the clock's.
[[nodiscard]] bool everyWindowCellButTheClock(const std::function<bool(int, int)>& shows);

// The screen row of an item's label; a separator row stands above items 15 and 16.
constexpr int itemRow(int item) {
  return item <= 14 ? item + 3 : item + 4;
}

// Whether the whole of item's label shows on background, its characters in yellow.
[[nodiscard]] bool labelIn(const TerminalSession& session, int item, int background);

}  // namespace testing_support
