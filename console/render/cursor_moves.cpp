#include "console/render/cursor_moves.h"

#include <cstddef>
#include <string_view>

#include "console/screen/screen.h"

namespace console {

namespace {

constexpr std::string_view kCsi = "\x1b[";

int digitsOf(int number) {
  int digits = 1;
  for (; number >= 10; number /= 10) {
    ++digits;
  }
  return digits;
}

// CSI, the count unless it is the default 1, and the final byte.
int countedLength(int count) {
  return static_cast<int>(kCsi.size()) + 1 + (count == 1 ? 0 : digitsOf(count));
}

void appendCounted(std::string& out, int count, char final) {
  out += kCsi;
  if (count != 1) {
    out += std::to_string(count);
  }
  out += final;
}

int absoluteLength(CursorPlace to) {
  return static_cast<int>(kCsi.size()) + 1 + (to.row == 1 ? 0 : digitsOf(to.row)) +
         (to.column == 1 ? 0 : 1 + digitsOf(to.column));
}

void appendAbsolute(std::string& out, CursorPlace to) {
  out += kCsi;
  if (to.row != 1) {
    out += std::to_string(to.row);
  }
  if (to.column != 1) {
    out += ';';
    out += std::to_string(to.column);
  }
  out += 'H';
}

// The ways to the target row, each leaving the column as it was but the line feed that
// also returns the carriage.
enum class RowWay { kStay, kRelative, kAddress, kLineFeeds };
// The ways along the row.
enum class ColumnWay { kStay, kReturnThenForward, kForward, kBackspaces, kBackward, kAddress };

struct Plan {
  int length;
  RowWay rowWay;
  ColumnWay columnWay;
};

int rowLength(RowWay way, int rows, CursorPlace to) {
  switch (way) {
    case RowWay::kStay:
      return 0;
    case RowWay::kRelative:
      return countedLength(rows > 0 ? rows : -rows);
    case RowWay::kAddress:
      return countedLength(to.row);
    case RowWay::kLineFeeds:
      return rows;
  }
  return 0;
}

int columnLength(ColumnWay way, int from, int to) {
  switch (way) {
    case ColumnWay::kStay:
      return 0;
    case ColumnWay::kReturnThenForward:
      return 1 + (to > 1 ? countedLength(to - 1) : 0);
    case ColumnWay::kForward:
      return countedLength(to - from);
    case ColumnWay::kBackspaces:
      return from - to;
    case ColumnWay::kBackward:
      return countedLength(from - to);
    case ColumnWay::kAddress:
      return countedLength(to);
  }
  return 0;
}

bool rowWayFits(RowWay way, int rows, const CursorMotion& motion) {
  switch (way) {
    case RowWay::kStay:
      return rows == 0;
    case RowWay::kRelative:
      return rows != 0;
    case RowWay::kAddress:
      return rows != 0 && motion.columnAndRowAddress;
    case RowWay::kLineFeeds:
      return rows > 0;
  }
  return false;
}

bool columnWayFits(ColumnWay way, int from, int to, const CursorMotion& motion) {
  switch (way) {
    case ColumnWay::kStay:
      return from == to;
    case ColumnWay::kReturnThenForward:
      return from != to;
    case ColumnWay::kForward:
      return to > from;
    case ColumnWay::kBackspaces:
    case ColumnWay::kBackward:
      return to < from;
    case ColumnWay::kAddress:
      return from != to && motion.columnAndRowAddress;
  }
  return false;
}

void appendRowWay(std::string& out, RowWay way, int rows, CursorPlace to) {
  switch (way) {
    case RowWay::kStay:
      break;
    case RowWay::kRelative:
      appendCounted(out, rows > 0 ? rows : -rows, rows > 0 ? 'B' : 'A');
      break;
    case RowWay::kAddress:
      appendCounted(out, to.row, 'd');
      break;
    case RowWay::kLineFeeds:
      out.append(static_cast<std::size_t>(rows), '\n');
      break;
  }
}

void appendColumnWay(std::string& out, ColumnWay way, int from, int to) {
  switch (way) {
    case ColumnWay::kStay:
      break;
    case ColumnWay::kReturnThenForward:
      out += '\r';
      if (to > 1) {
        appendCounted(out, to - 1, 'C');
      }
      break;
    case ColumnWay::kForward:
      appendCounted(out, to - from, 'C');
      break;
    case ColumnWay::kBackspaces:
      out.append(static_cast<std::size_t>(from - to), '\b');
      break;
    case ColumnWay::kBackward:
      appendCounted(out, from - to, 'D');
      break;
    case ColumnWay::kAddress:
      appendCounted(out, to, 'G');
      break;
  }
}

constexpr RowWay kRowWays[] = {RowWay::kStay, RowWay::kRelative, RowWay::kAddress,
                               RowWay::kLineFeeds};
constexpr ColumnWay kColumnWays[] = {ColumnWay::kStay,     ColumnWay::kReturnThenForward,
                                     ColumnWay::kForward,  ColumnWay::kBackspaces,
                                     ColumnWay::kBackward, ColumnWay::kAddress};

}  // namespace

std::string lineStart(LineFeed lineFeed) {
  return lineFeed == LineFeed::kStartsLine ? "\n" : "\r\n";
}

namespace {

// The shortest relative move, or nullopt where CUP is as short. Lengths only, so that
// only the chosen move is written out.
struct ColumnPlan {
  int length;
  ColumnWay way;
};

ColumnPlan shortestColumnPlan(int from, int to, const CursorMotion& motion) {
  ColumnPlan best{-1, ColumnWay::kStay};
  for (const ColumnWay way : kColumnWays) {
    if (columnWayFits(way, from, to, motion)) {
      const int length = columnLength(way, from, to);
      if (best.length < 0 || length < best.length) {
        best = ColumnPlan{length, way};
      }
    }
  }
  return best;
}

std::optional<Plan> shortestPlan(CursorPlace from, CursorPlace to, const CursorMotion& motion) {
  // Waiting to wrap, the cursor is certain only after CR.
  const bool waitsToWrap = from.column > kColumns;
  const int rows = to.row - from.row;
  // The ways along the row from the two columns a row move can leave: found once each.
  std::optional<ColumnPlan> fromStart;
  std::optional<ColumnPlan> fromColumn;
  std::optional<Plan> best;
  for (const RowWay rowWay : kRowWays) {
    if (!rowWayFits(rowWay, rows, motion)) {
      continue;
    }
    const bool feedsReturn =
        rowWay == RowWay::kLineFeeds && motion.lineFeed == LineFeed::kStartsLine;
    const bool needsReturn = waitsToWrap && !feedsReturn;
    const bool atStart = feedsReturn || waitsToWrap;
    std::optional<ColumnPlan>& along = atStart ? fromStart : fromColumn;
    if (!along) {
      along = shortestColumnPlan(atStart ? 1 : from.column, to.column, motion);
    }
    const int length = (needsReturn ? 1 : 0) + rowLength(rowWay, rows, to) + along->length;
    if (!best || length < best->length) {
      best = Plan{length, rowWay, along->way};
    }
  }
  if (best && best->length >= absoluteLength(to)) {
    return std::nullopt;
  }
  return best;
}

}  // namespace

std::string cheapestMove(std::optional<CursorPlace> from, CursorPlace to,
                         const CursorMotion& motion) {
  std::string out;
  if (from && *from == to) {
    return out;
  }
  const std::optional<Plan> plan = from ? shortestPlan(*from, to, motion) : std::optional<Plan>();
  if (!plan) {
    appendAbsolute(out, to);
    return out;
  }
  const bool waitsToWrap = from->column > kColumns;
  const bool feedsReturn =
      plan->rowWay == RowWay::kLineFeeds && motion.lineFeed == LineFeed::kStartsLine;
  if (waitsToWrap && !feedsReturn) {
    out += '\r';
  }
  appendRowWay(out, plan->rowWay, to.row - from->row, to);
  appendColumnWay(out, plan->columnWay, feedsReturn || waitsToWrap ? 1 : from->column, to.column);
  return out;
}

std::size_t cheapestMoveLength(std::optional<CursorPlace> from, CursorPlace to,
                               const CursorMotion& motion) {
  if (from && *from == to) {
    return 0;
  }
  const std::optional<Plan> plan = from ? shortestPlan(*from, to, motion) : std::optional<Plan>();
  return static_cast<std::size_t>(plan ? plan->length : absoluteLength(to));
}

std::size_t countedSequenceLength(int count) {
  return static_cast<std::size_t>(countedLength(count));
}

}  // namespace console
