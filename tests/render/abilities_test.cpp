// The table of terminal sequences against terminfo itself: wherever an entry has a row's
// capability in the form the row accepts, the entry's string expanded by tparm is the
// bytes the console sends for it.
#include "console/render/abilities.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Last: it defines macros named after capabilities (lines, columns, bell, ...).
#include <curses.h>
#include <term.h>

namespace {

using console::Sequence;

// The entries the other tests read, and those of the PC-ANSI family.
constexpr std::array<const char*, 10> kTerms = {"xterm",     "xterm-256color", "screen", "linux",
                                                "putty-sco", "vt220",          "ansi",   "pcansi",
                                                "ansi.sys",  "scoansi"};

std::string expanded(const char* capability, long first = 0, long second = 0) {
  char* const string = tigetstr(capability);
  if (string == nullptr || reinterpret_cast<std::intptr_t>(string) == -1) {
    return {};
  }
  const char* const bytes = tiparm(string, first, second);
  return bytes == nullptr ? std::string() : std::string(bytes);
}

// The bytes tparm gives for the row with counts other than 1 (which the console leaves
// out, as the default), and the console's bytes for the same.
struct Expansion {
  std::string terminfo;
  std::string sent;
};

Expansion expansionOf(const console::SequenceRow& row) {
  const std::string name(row.capability);
  constexpr int kRow = 7;
  constexpr int kColumn = 12;
  constexpr int kCount = 5;
  switch (row.sequence) {
    case Sequence::kCursorAddress:
      return {expanded(name.c_str(), kRow - 1, kColumn - 1),
              console::sequenceBytes(row.sequence, kRow, kColumn)};
    case Sequence::kColumnAddress:
    case Sequence::kRowAddress:
      return {expanded(name.c_str(), kCount - 1), console::sequenceBytes(row.sequence, kCount)};
    case Sequence::kRepeat:
      return {expanded(name.c_str(), 'A', kCount + 1),
              "A" + console::sequenceBytes(row.sequence, kCount)};
    case Sequence::kCursorUp:
    case Sequence::kCursorDown:
    case Sequence::kCursorForward:
    case Sequence::kCursorBackward:
    case Sequence::kEraseCharacters:
      return {expanded(name.c_str(), kCount), console::sequenceBytes(row.sequence, kCount)};
    default:
      return {expanded(name.c_str()), console::sequenceBytes(row.sequence)};
  }
}

TEST(SequenceRows, EveryRowAnEntryOffersIsWhatTparmExpandsItsStringTo) {
  int compared = 0;
  for (const char* term : kTerms) {
    int error = 0;
    if (setupterm(term, STDOUT_FILENO, &error) != OK) {
      ADD_FAILURE() << "no terminfo entry " << term;
      continue;
    }
    for (const console::SequenceRow& row : console::kSequenceRows) {
      const std::string name(row.capability);
      char* const string = tigetstr(name.c_str());
      if (string == nullptr || reinterpret_cast<std::intptr_t>(string) == -1 ||
          !console::formMatches(row, string)) {
        continue;
      }
      SCOPED_TRACE(std::string(term) + " " + name);
      const Expansion expansion = expansionOf(row);
      switch (row.match) {
        case console::FormMatch::kWhole:
          EXPECT_EQ(expansion.terminfo, expansion.sent);
          break;
        case console::FormMatch::kStarting:
          EXPECT_EQ(expansion.terminfo.substr(0, expansion.sent.size()), expansion.sent);
          break;
        case console::FormMatch::kHolding:
          EXPECT_NE(expansion.terminfo.find(expansion.sent), std::string::npos);
          break;
      }
      ++compared;
    }
    del_curterm(cur_term);
  }
  EXPECT_GT(compared, 50);
}

TEST(SequenceRows, LengthsAreThoseOfTheBytes) {
  for (const console::SequenceRow& row : console::kSequenceRows) {
    for (const auto& [first, second] :
         std::array<std::pair<int, int>, 5>{{{1, 1}, {1, 9}, {2, 1}, {10, 80}, {25, 100}}}) {
      EXPECT_EQ(console::sequenceLength(row.sequence, first, second),
                console::sequenceBytes(row.sequence, first, second).size())
          << row.capability << " " << first << " " << second;
    }
  }
  EXPECT_EQ(console::sequenceBytes(Sequence::kCursorAddress, 1, 1), "\x1b[H");
  EXPECT_EQ(console::sequenceBytes(Sequence::kCursorAddress, 1, 5), "\x1b[;5H");
  EXPECT_EQ(console::sequenceBytes(Sequence::kCursorUp, 1), "\x1b[A");
  EXPECT_EQ(console::sequenceBytes(Sequence::kRepeat, 1), "\x1b[1b") << "REP keeps its count";
}

}  // namespace
