#include "console/render/abilities.h"

#include <algorithm>

namespace console {

namespace {

int digitsOf(int number) {
  int digits = 1;
  for (; number >= 10; number /= 10) {
    ++digits;
  }
  return digits;
}

std::size_t countLength(int count, Count form) {
  return form == Count::kAlways || count != 1 ? static_cast<std::size_t>(digitsOf(count)) : 0;
}

void appendCount(std::string& out, int count, Count form) {
  if (form == Count::kAlways || count != 1) {
    out += std::to_string(count);
  }
}

}  // namespace

const SequenceRow& sequenceRow(Sequence sequence) {
  return *std::find_if(kSequenceRows.begin(), kSequenceRows.end(),
                       [sequence](const SequenceRow& row) { return row.sequence == sequence; });
}

bool formMatches(const SequenceRow& row, std::string_view entryString) {
  switch (row.match) {
    case FormMatch::kWhole:
      return entryString == row.form;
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
      return;
    case Count::kUnlessOne:
    case Count::kAlways:
      appendCount(out, first, row.count);
      break;
    case Count::kPlace:
      appendCount(out, first, Count::kUnlessOne);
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

std::size_t sequenceLength(Sequence sequence, int first, int second) {
  const SequenceRow& row = sequenceRow(sequence);
  switch (row.count) {
    case Count::kNone:
      return row.lead.size();
    case Count::kUnlessOne:
    case Count::kAlways:
      return row.lead.size() + countLength(first, row.count) + 1;
    case Count::kPlace:
      return row.lead.size() + countLength(first, Count::kUnlessOne) +
             (second == 1 ? 0 : 1 + countLength(second, Count::kAlways)) + 1;
  }
  return 0;
}

}  // namespace console
