/*
 * Checks a terminfo string against a table row, and builds a row's bytes from its lead, any count
 * and its final byte.
 */
#include "console/render/abilities.h"

namespace console {

namespace {

void appendCount(std::string& out, int count, Count form) {
  if (form == Count::kAlways || count != 1) {
    out += std::to_string(count);
  }
}

}  // namespace

bool formMatches(const SequenceRow& row, std::string_view entryString) {
  switch (row.match) {
    case FormMatch::kWhole:
      return entryString == row.form;
    // substr stops at the entry's end, so an entry shorter than the form compares unequal.
    case FormMatch::kStarting:
      return entryString.substr(0, row.form.size()) == row.form;
    case FormMatch::kHolding:
      return entryString.find(row.form) != std::string_view::npos;
  }
  return false;
}

void appendSequence(std::string& out, Sequence sequence, int first, int second) {
  const SequenceRow& row = sequenceRow(sequence);
  out += row.lead;
  switch (row.count) {
    case Count::kNone:
      // Leaves before the final byte, which is 0 in these rows and would go out as a NUL.
      return;
    case Count::kUnlessOne:
    case Count::kAlways:
      appendCount(out, first, row.count);
      break;
    case Count::kPlace:
      appendCount(out, first, Count::kUnlessOne);
      // The semicolon goes with the column: 1, 5 gives "[;5H" after the ESC, and 3, 1 gives "[3H".
      if (second != 1) {
        out += ';';
        out += std::to_string(second);
      }
      break;
  }
  out += row.final;
}

std::string sequenceBytes(Sequence sequence, int first, int second) {
  std::string out;
  appendSequence(out, sequence, first, second);
  return out;
}

}  // namespace console
