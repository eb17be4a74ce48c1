#include "console/render/cursor_moves.h"

#include <array>
#include <cstddef>

#include "console/render/abilities.h"
#include "console/screen/screen.h"

namespace console {

namespace {

// The ways to the target row, each leaving the column as it was but the line feed that
// also returns the carriage.
enum class RowWay { kStay, kRelative, kAddress, kLineFeeds };
// The ways along the row.
enum class ColumnWay { kStay, kReturnThenForward, kForward, kBackspaces, kBackward, kAddress };

// One part of a move: a sequence of the table with its count, or a control byte count
// times.
struct Step {
  std::optional<Sequence> sequence;
  int count = 0;
  char control = 0;
};
// A way is at most two steps (CR, then CUF).
struct Steps {
  std::array<Step, 2> steps{};
  int size = 0;
};

Steps sequenceStep(Sequence sequence, int count) {
  return Steps{{Step{sequence, count}}, 1};
}

Steps controlSteps(char control, int count) {
  return Steps{{Step{std::nullopt, count, control}}, count > 0 ? 1 : 0};
}

Steps rowSteps(RowWay way, int rows, CursorPlace to) {
  switch (way) {
    case RowWay::kStay:
      return {};
    case RowWay::kRelative:
      return sequenceStep(rows > 0 ? Sequence::kCursorDown : Sequence::kCursorUp,
                          rows > 0 ? rows : -rows);
    case RowWay::kAddress:
      return sequenceStep(Sequence::kRowAddress, to.row);
    case RowWay::kLineFeeds:
      return controlSteps('\n', rows);
  }
  return {};
}

Steps columnSteps(ColumnWay way, int from, int to) {
  switch (way) {
    case ColumnWay::kStay:
      return {};
    case ColumnWay::kReturnThenForward: {
      Steps steps = controlSteps('\r', 1);
      if (to > 1) {
        steps.steps[1] = Step{Sequence::kCursorForward, to - 1};
        steps.size = 2;
      }
      return steps;
    }
    case ColumnWay::kForward:
      return sequenceStep(Sequence::kCursorForward, to - from);
    case ColumnWay::kBackspaces:
      return controlSteps('\b', from - to);
    case ColumnWay::kBackward:
      return sequenceStep(Sequence::kCursorBackward, from - to);
    case ColumnWay::kAddress:
      return sequenceStep(Sequence::kColumnAddress, to);
  }
  return {};
}

int lengthOf(const Steps& steps) {
  int length = 0;
  for (int i = 0; i < steps.size; ++i) {
    const Step& step = steps.steps[static_cast<std::size_t>(i)];
    length +=
        step.sequence ? static_cast<int>(sequenceLength(*step.sequence, step.count)) : step.count;
  }
  return length;
}

void append(std::string& out, const Steps& steps) {
  for (int i = 0; i < steps.size; ++i) {
    const Step& step = steps.steps[static_cast<std::size_t>(i)];
    if (step.sequence) {
      appendSequence(out, *step.sequence, step.count);
    } else {
      out.append(static_cast<std::size_t>(step.count), step.control);
    }
  }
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

constexpr RowWay kRowWays[] = {RowWay::kStay, RowWay::kRelative, RowWay::kAddress,
                               RowWay::kLineFeeds};
constexpr ColumnWay kColumnWays[] = {ColumnWay::kStay,     ColumnWay::kReturnThenForward,
                                     ColumnWay::kForward,  ColumnWay::kBackspaces,
                                     ColumnWay::kBackward, ColumnWay::kAddress};

struct ColumnPlan {
  int length;
  ColumnWay way;
};

ColumnPlan shortestColumnPlan(int from, int to, const CursorMotion& motion) {
  ColumnPlan best{-1, ColumnWay::kStay};
  for (const ColumnWay way : kColumnWays) {
    if (columnWayFits(way, from, to, motion)) {
      const int length = lengthOf(columnSteps(way, from, to));
      if (best.length < 0 || length < best.length) {
        best = ColumnPlan{length, way};
      }
    }
  }
  return best;
}

// A relative move: a CR first where the cursor waits to wrap, the way to the row, then
// the way along it from the column the row's way left.
struct Plan {
  int length;
  bool returnFirst;
  RowWay rowWay;
  int columnFrom;
  ColumnWay columnWay;
};

// The shortest relative move, or nullopt where CUP is as short. Lengths only, so that
// only the chosen move is written out.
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
    const bool returnFirst = waitsToWrap && !feedsReturn;
    const int columnFrom = feedsReturn || waitsToWrap ? 1 : from.column;
    std::optional<ColumnPlan>& along = columnFrom == 1 ? fromStart : fromColumn;
    if (!along) {
      along = shortestColumnPlan(columnFrom, to.column, motion);
    }
    const int length = (returnFirst ? 1 : 0) + lengthOf(rowSteps(rowWay, rows, to)) + along->length;
    if (!best || length < best->length) {
      best = Plan{length, returnFirst, rowWay, columnFrom, along->way};
    }
  }
  if (best && best->length >=
                  static_cast<int>(sequenceLength(Sequence::kCursorAddress, to.row, to.column))) {
    return std::nullopt;
  }
  return best;
}

}  // namespace

std::string lineStart(LineFeed lineFeed) {
  return lineFeed == LineFeed::kStartsLine ? "\n" : "\r\n";
}

std::string cheapestMove(std::optional<CursorPlace> from, CursorPlace to,
                         const CursorMotion& motion) {
  std::string out;
  if (from && *from == to) {
    return out;
  }
  const std::optional<Plan> plan = from ? shortestPlan(*from, to, motion) : std::optional<Plan>();
  if (!plan) {
    appendSequence(out, Sequence::kCursorAddress, to.row, to.column);
    return out;
  }
  if (plan->returnFirst) {
    out += '\r';
  }
  append(out, rowSteps(plan->rowWay, to.row - from->row, to));
  append(out, columnSteps(plan->columnWay, plan->columnFrom, to.column));
  return out;
}

std::size_t cheapestMoveLength(std::optional<CursorPlace> from, CursorPlace to,
                               const CursorMotion& motion) {
  if (from && *from == to) {
    return 0;
  }
  const std::optional<Plan> plan = from ? shortestPlan(*from, to, motion) : std::optional<Plan>();
  return plan ? static_cast<std::size_t>(plan->length)
              : sequenceLength(Sequence::kCursorAddress, to.row, to.column);
}

}  // namespace console
