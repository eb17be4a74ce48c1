// The terminal sequences the console sends, one row each: the terminfo capability that
// names the sequence, the form of the entry's string taken as that sequence, and the
// bytes sent (a count between them where the sequence has one). The profile decides
// from the rows which of the optional sequences a terminal gets (TerminalAbilities);
// the renderer and the cursor moves write through the rows and count their bytes from
// them. A new sequence, or a terminal without one, is a new row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

enum class Sequence : std::uint8_t {
  kCursorAddress,    // CUP: row and column, each left out when 1
  kCursorUp,         // CUU
  kCursorDown,       // CUD
  kCursorForward,    // CUF
  kCursorBackward,   // CUB
  kColumnAddress,    // CHA
  kRowAddress,       // VPA
  kRepeat,           // REP: the glyph just written, count more times
  kEraseCharacters,  // ECH: count cells from the cursor, the cursor left where it is
  kEraseLine,        // EL: to the end of the row
  kEraseBelow,       // ED: from the cursor to the end of the screen
  kClearScreen,      // CUP home and ED of the whole screen
  kHideCursor,
  kShowCursor,
  kShiftOut,            // SO: the line set (G1) in force
  kShiftIn,             // SI: ASCII (G0) in force
  kDesignateLinesAsG1,  // ESC ) 0: the line set as G1, so that SO and SI switch
  kSaveCursor,          // DECSC: the cursor's place, the pen and the character sets
  kRestoreCursor,       // DECRC: what DECSC saved
};

// How the entry's string is taken as the row's sequence.
enum class FormMatch : std::uint8_t {
  kWhole,     // exactly the form
  kStarting,  // the form, then more the console does not need (linux's civis)
  kHolding,   // the form somewhere in it (cnorm, enacs)
};

// The count a sequence carries between its lead and its final byte.
enum class Count : std::uint8_t {
  kNone,       // a fixed sequence: the lead is all of it
  kUnlessOne,  // the count, left out when it is 1 (the default)
  kAlways,
  kPlace,  // row ; column, each left out when 1
};

struct SequenceRow {
  Sequence sequence;
  std::string_view capability;  // terminfo's name
  std::string_view form;        // in terminfo's notation
  FormMatch match;
  std::string_view lead;
  char final;  // after the count; unused for Count::kNone
  Count count;
};

inline constexpr std::string_view kCsi = "\x1b[";

inline constexpr std::array kSequenceRows = {
    SequenceRow{Sequence::kCursorAddress, "cup", "\x1b[%i%p1%d;%p2%dH", FormMatch::kWhole, kCsi,
                'H', Count::kPlace},
    SequenceRow{Sequence::kCursorUp, "cuu", "\x1b[%p1%dA", FormMatch::kWhole, kCsi, 'A',
                Count::kUnlessOne},
    SequenceRow{Sequence::kCursorDown, "cud", "\x1b[%p1%dB", FormMatch::kWhole, kCsi, 'B',
                Count::kUnlessOne},
    SequenceRow{Sequence::kCursorForward, "cuf", "\x1b[%p1%dC", FormMatch::kWhole, kCsi, 'C',
                Count::kUnlessOne},
    SequenceRow{Sequence::kCursorBackward, "cub", "\x1b[%p1%dD", FormMatch::kWhole, kCsi, 'D',
                Count::kUnlessOne},
    SequenceRow{Sequence::kColumnAddress, "hpa", "\x1b[%i%p1%dG", FormMatch::kWhole, kCsi, 'G',
                Count::kUnlessOne},
    SequenceRow{Sequence::kRowAddress, "vpa", "\x1b[%i%p1%dd", FormMatch::kWhole, kCsi, 'd',
                Count::kUnlessOne},
    SequenceRow{Sequence::kRepeat, "rep", "%p1%c\x1b[%p2%{1}%-%db", FormMatch::kWhole, kCsi, 'b',
                Count::kAlways},
    SequenceRow{Sequence::kEraseCharacters, "ech", "\x1b[%p1%dX", FormMatch::kWhole, kCsi, 'X',
                Count::kUnlessOne},
    SequenceRow{Sequence::kEraseLine, "el", "\x1b[K", FormMatch::kWhole, "\x1b[K", 0, Count::kNone},
    SequenceRow{Sequence::kEraseBelow, "ed", "\x1b[J", FormMatch::kWhole, "\x1b[J", 0,
                Count::kNone},
    SequenceRow{Sequence::kClearScreen, "clear", "\x1b[H\x1b[2J", FormMatch::kWhole,
                "\x1b[H\x1b[2J", 0, Count::kNone},
    SequenceRow{Sequence::kHideCursor, "civis", "\x1b[?25l", FormMatch::kStarting, "\x1b[?25l", 0,
                Count::kNone},
    SequenceRow{Sequence::kShowCursor, "cnorm", "\x1b[?25h", FormMatch::kHolding, "\x1b[?25h", 0,
                Count::kNone},
    SequenceRow{Sequence::kShiftOut, "smacs", "\x0e", FormMatch::kWhole, "\x0e", 0, Count::kNone},
    SequenceRow{Sequence::kShiftIn, "rmacs", "\x0f", FormMatch::kWhole, "\x0f", 0, Count::kNone},
    SequenceRow{Sequence::kDesignateLinesAsG1, "enacs", "\x1b)0", FormMatch::kHolding, "\x1b)0", 0,
                Count::kNone},
    SequenceRow{Sequence::kSaveCursor, "sc", "\x1b\x37", FormMatch::kWhole, "\x1b\x37", 0,
                Count::kNone},
    SequenceRow{Sequence::kRestoreCursor, "rc", "\x1b\x38", FormMatch::kWhole, "\x1b\x38", 0,
                Count::kNone},
};

// The rows are in the order of Sequence, so that a row is found by its index.
constexpr bool rowsInOrder() {
  for (std::size_t i = 0; i < kSequenceRows.size(); ++i) {
    if (static_cast<std::size_t>(kSequenceRows[i].sequence) != i) {
      return false;
    }
  }
  return true;
}
static_assert(rowsInOrder());

[[nodiscard]] constexpr const SequenceRow& sequenceRow(Sequence sequence) {
  return kSequenceRows[static_cast<std::size_t>(sequence)];
}

// Whether an entry's string for the row's capability is the row's sequence.
[[nodiscard]] bool formMatches(const SequenceRow& row, std::string_view entryString);

// The sequence's bytes with its count (for CUP, first is the row and second the column).
void appendSequence(std::string& out, Sequence sequence, int first = 1, int second = 1);
[[nodiscard]] std::string sequenceBytes(Sequence sequence, int first = 1, int second = 1);
namespace abilities_detail {

constexpr std::size_t digitsOf(int number) {
  std::size_t digits = 1;
  for (; number >= 10; number /= 10) {
    ++digits;
  }
  return digits;
}

constexpr std::size_t countLength(int count, Count form) {
  return form == Count::kAlways || count != 1 ? digitsOf(count) : 0;
}

}  // namespace abilities_detail

// Their length, without writing them: inline, as the cursor moves weigh many of them
// for each move.
[[nodiscard]] constexpr std::size_t sequenceLength(Sequence sequence, int first = 1,
                                                   int second = 1) {
  using abilities_detail::countLength;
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

// What a terminal gets beyond the sequences every ANSI terminal understands (CUP, the
// four moves, EL, ED, SGR 0/1/5/7/30-37/40-47); the first five save bytes and none of them
// is assumed without the entry and, where it may lie, the terminal's proof.
struct TerminalAbilities {
  bool repeat = false;           // REP
  bool eraseCharacters = false;  // ECH
  bool autoWrap = false;         // am and xenl: a glyph after the last column wraps
  // am without xenl, or no entry to say: a glyph in the last column may move the cursor
  // on at once, and in the bottom row scroll the screen.
  bool wrapsAtOnce = false;
  bool columnAndRowAddress = false;  // CHA and VPA
  bool shiftedLineSet = false;       // the line set as G1, shifted in and out by SO and SI
  bool saveCursor = false;           // sc and rc as DECSC and DECRC
  // Those of an xterm-like terminal, which an ANSI.SYS-level one lacks: hiding the cursor
  // (civis and cnorm), SGR's parameters that end one attribute (22, 24, 27; without them
  // the pen is reset, SGR 0, and set again), and ED from the cursor (ANSI.SYS erases only
  // the whole screen).
  bool cursorVisibility = true;
  bool attributesOff = true;
  bool eraseBelow = true;
  friend bool operator==(const TerminalAbilities&, const TerminalAbilities&) = default;
};

}  // namespace console
