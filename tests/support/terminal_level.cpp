/*
 * Cuts a program's output down to what a terminal of lower ability would act on. pass() puts the
 * escape sequence left over from the last call in front of the new bytes, sends ordinary bytes
 * through passByte() and complete sequences through controlSequence(), so the result does not
 * depend on where the stream was cut. At the ANSI.SYS level both paths also follow the cursor, so
 * one filter has to see a terminal's bytes in order from the start.
 */
#include "tests/support/terminal_level.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <vector>

namespace testing_support {

namespace {

constexpr char kEsc = '\x1b';

// A byte of 0x80 or more is outside this range whether char is signed or not.
bool isFinal(char byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

bool isIntermediate(char byte) {
  return byte >= 0x20 && byte <= 0x2F;
}

// The length of the escape sequence at the start of bytes, 0 when it is not complete.
std::size_t sequenceLength(std::string_view bytes) {
  // After a lone ESC the next byte decides which form the sequence has.
  if (bytes.size() < 2) {
    return 0;
  }
  if (bytes[1] == '[') {
    // Starts past '[', which is itself in the final range. For ESC [ 2 J the J at index 3 gives
    // length 4.
    for (std::size_t at = 2; at < bytes.size(); ++at) {
      if (isFinal(bytes[at])) {
        return at + 1;
      }
    }
    return 0;
  }
  // Other escapes are any intermediates and one more byte: ESC 7 has length 2, ESC ( B has 3.
  std::size_t at = 1;
  while (at < bytes.size() && isIntermediate(bytes[at])) {
    ++at;
  }
  return at < bytes.size() ? at + 1 : 0;
}

// The SGR parameters ANSI.SYS knows.
bool ansiSysKnows(int parameter) {
  return parameter == 0 || parameter == 1 || parameter == 5 || parameter == 7 ||
         (parameter >= 30 && parameter <= 37) || (parameter >= 40 && parameter <= 47);
}

// A control sequence's numbers, an empty one as 0.
std::vector<int> numbersOf(std::string_view parameters) {
  // ";5" gives 0 and 5, "5;" gives only 5, and empty text gives no number. std::stoi throws on a
  // field that does not begin with a number, so callers check for digits and semicolons first.
  std::vector<int> numbers;
  std::istringstream fields{std::string(parameters)};
  std::string field;
  while (std::getline(fields, field, ';')) {
    numbers.push_back(field.empty() ? 0 : std::stoi(field));
  }
  return numbers;
}

}  // namespace

std::string SequenceFilter::pass(std::string_view bytes) {
  std::string in = unfinished_ + std::string(bytes);
  unfinished_.clear();
  std::string out;
  std::size_t at = 0;
  while (at < in.size()) {
    const char byte = in[at];
    if (byte != kEsc) {
      passByte(byte, out);
      ++at;
      continue;
    }
    const std::size_t length = sequenceLength(std::string_view(in).substr(at));
    if (length == 0) {
      // "ab" ESC "[3" returns "ab" now; "1m" in the next call completes ESC [ 31 m.
      unfinished_ = in.substr(at);
      break;
    }
    out += controlSequence(std::string_view(in).substr(at, length));
    at += length;
  }
  return out;
}

void SequenceFilter::passByte(char byte, std::string& out) {
  if (level_ != TerminalLevel::kAnsiSys) {
    out += byte;
    return;
  }
  // The four control bytes break to the append at the end; a glyph writes its own output and
  // returns.
  switch (byte) {
    case '\r':
      column_ = 1;
      break;
    case '\n':
      row_ = std::min(row_ + 1, rows_);
      break;
    case '\b':
      column_ = std::max(column_ - 1, 1);
      break;
    case '\a':
      break;
    default: {
      // ANSI.SYS shows any other control byte as its glyph: a fault shows.
      const bool control = static_cast<unsigned char>(byte) < 0x20;
      out += control ? '?' : byte;
      // With 80 columns, a glyph in column 79 moves to 80 and returns; one in column 80 goes on to
      // the wrap.
      if (column_ < columns_) {
        ++column_;
        return;
      }
      // CR LF after the glyph: the emulator's wrap, and its scroll, come at once.
      out += "\r\n";
      row_ = std::min(row_ + 1, rows_);
      column_ = 1;
      return;
    }
  }
  out += byte;
}

std::string SequenceFilter::controlSequence(std::string_view sequence) {
  const bool csi = sequence[1] == '[';
  const char final = sequence.back();
  switch (level_) {
    case TerminalLevel::kFull:
      return std::string(sequence);
    case TerminalLevel::kWithoutRepeat:
      // The final byte alone is not enough: ESC b without '[' is not REP and passes.
      return csi && final == 'b' ? std::string() : std::string(sequence);
    case TerminalLevel::kAnsiSys:
      break;
  }
  if (!csi) {
    return {};
  }
  // Drops ESC, '[' and the final byte: ESC [ 31 m has five bytes, which leaves the two of "31".
  return ansiSysSequence(sequence.substr(2, sequence.size() - 3), final);
}

void SequenceFilter::followCursor(std::string_view parameters, char final) {
  const std::vector<int> numbers = numbersOf(parameters);
  // A missing or zero parameter counts as 1, so ESC [ H goes to row 1, column 1.
  const auto number = [&numbers](std::size_t index) {
    return index < numbers.size() && numbers[index] > 0 ? numbers[index] : 1;
  };
  switch (final) {
    case 'H':
    case 'f':
      row_ = std::min(number(0), rows_);
      column_ = std::min(number(1), columns_);
      break;
    case 'A':
      row_ = std::max(row_ - number(0), 1);
      break;
    case 'B':
      row_ = std::min(row_ + number(0), rows_);
      break;
    case 'C':
      column_ = std::min(column_ + number(0), columns_);
      break;
    case 'D':
      column_ = std::max(column_ - number(0), 1);
      break;
    default:
      break;
  }
}

std::string SequenceFilter::ansiSysSequence(std::string_view parameters, char final) {
  const bool plain = std::all_of(parameters.begin(), parameters.end(),
                                 [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
  if (!plain) {
    return {};  // private modes (ESC [ ? 25 l) and the like
  }
  const std::string all(parameters);
  switch (final) {
    case 'H':
    case 'f':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      followCursor(all, final);
      return "\x1b[" + all + final;
    case 'J':
      return all == "2" ? "\x1b[2J" : "";
    case 'K':
      return all.empty() || all == "0" ? "\x1b[K" : "";
    case 'n':
      return all == "6" ? "\x1b[6n" : "";
    case 'm': {
      std::string kept;
      for (const int parameter : numbersOf(all)) {
        if (ansiSysKnows(parameter)) {
          kept += kept.empty() ? "" : ";";
          kept += std::to_string(parameter);
        }
      }
      // "0;38;5;12" becomes "0;5". When nothing is kept of a non-empty list the sequence is
      // dropped, because ESC [ m would reset the attributes.
      return all.empty() || !kept.empty() ? "\x1b[" + kept + "m" : "";
    }
    default:
      return {};
  }
}

}  // namespace testing_support
