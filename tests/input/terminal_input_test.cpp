// The escape-delay timer of terminal input, on a clock the test sets.
#include "console/input/terminal_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/key_printer.h"

namespace {

using console::characterKey;
using console::extendedKey;
using console::Key;
using console::KeyDecoder;
using console::TerminalInput;
using std::chrono::milliseconds;

// Feeds byte strings to a TerminalInput at time points made by hand, so the waiting for an escape
// sequence is tested without sleeping. feed() appends finished keys to the caller's deque,
// deadline() tells when an unfinished sequence is given up, and expireIfDue() gives it up once
// that time is reached. Tests step forward from kStart in parts of kDelay and compare whole
// deques, so a missing, extra or reordered key fails.
constexpr milliseconds kDelay{40};
const TerminalInput::TimePoint kStart{std::chrono::seconds{1000}};

TerminalInput utf8Input() {
  return TerminalInput(KeyDecoder::Charset::kUtf8, kDelay);
}

TEST(TerminalInput, PendingEscExpiresExactlyAtItsDeadline) {
  TerminalInput input = utf8Input();
  std::deque<Key> keys;

  input.feed("\x1b", kStart, keys);
  ASSERT_EQ(input.deadline(), kStart + kDelay);
  // The bound is inclusive: 40 ms less 1 ns after kStart leaves the ESC waiting, and exactly 40 ms
  // turns it into key 27.
  input.expireIfDue(kStart + kDelay - std::chrono::nanoseconds{1}, keys);
  EXPECT_TRUE(keys.empty()) << "one moment before the deadline the ESC still waits";
  input.expireIfDue(kStart + kDelay, keys);
  EXPECT_EQ(keys, std::deque<Key>{characterKey(27)});
  EXPECT_EQ(input.deadline(), std::nullopt);
}

TEST(TerminalInput, NothingPendingMeansNoDeadline) {
  TerminalInput input = utf8Input();
  std::deque<Key> keys;

  EXPECT_EQ(input.deadline(), std::nullopt);
  input.feed("a\x1b[A", kStart, keys);
  EXPECT_EQ(input.deadline(), std::nullopt);
  // With nothing pending, even a call ten delays later must add no key.
  input.expireIfDue(kStart + kDelay * 10, keys);
  EXPECT_EQ(keys, (std::deque<Key>{characterKey('a'), extendedKey(72)}));
}

TEST(TerminalInput, EachFeedRestartsTheDelayFromItsOwnTime) {
  TerminalInput input = utf8Input();
  std::deque<Key> keys;

  input.feed("\x1b", kStart, keys);
  input.feed("[", kStart + kDelay / 2, keys);
  // The second feed comes at 20 ms, so the deadline moves to 60 ms and the call at 40 ms is too
  // early.
  EXPECT_EQ(input.deadline(), kStart + kDelay / 2 + kDelay);
  input.expireIfDue(kStart + kDelay, keys);
  EXPECT_TRUE(keys.empty()) << "the first deadline no longer counts";
  input.feed("B", kStart + kDelay + milliseconds{1}, keys);
  EXPECT_EQ(keys, std::deque<Key>{extendedKey(80)});
}

TEST(TerminalInput, BytesSplitAcrossFeedsGiveTheSameKeys) {
  // Up, Alt+x, F5, a two-byte and a three-byte character, Shift+Tab, Enter.
  const std::string bytes = "\x1b[A\x1bx\x1b[15~\xc3\xa9\xe2\x96\x91\x1b[Z\r";
  TerminalInput whole = utf8Input();
  std::deque<Key> expected;
  whole.feed(bytes, kStart, expected);
  ASSERT_EQ(expected.size(), 7U);

  for (std::size_t size = 1; size <= 4; ++size) {
    TerminalInput input = utf8Input();
    std::deque<Key> keys;
    TerminalInput::TimePoint at = kStart;
    for (std::size_t position = 0; position < bytes.size(); position += size) {
      input.feed(std::string_view(bytes).substr(position, size), at, keys);
      // Each step is 39 ms, one short of the delay, so no sequence may expire between reads. With
      // one-byte reads the 19 bytes take 741 ms, which passes only if every feed restarts the
      // delay.
      at += kDelay - milliseconds{1};
      input.expireIfDue(at, keys);
    }
    EXPECT_EQ(keys, expected) << "reads of " << size << " bytes";
  }
}

TEST(TerminalInput, TheDelayIsTheOneGiven) {
  TerminalInput input(KeyDecoder::Charset::kUtf8, milliseconds{100});
  std::deque<Key> keys;

  input.feed("\x1b", kStart, keys);
  EXPECT_EQ(input.deadline(), kStart + milliseconds{100});
}

TEST(TerminalInput, AnUnfinishedCharacterIsRejectedAtTheDeadline) {
  TerminalInput input = utf8Input();
  std::deque<Key> keys;

  // 0xC3 opens a two-byte UTF-8 character. Its second byte does not come, so the deadline yields
  // one rejection and no key.
  input.feed("\xc3", kStart, keys);
  EXPECT_EQ(input.takeRejectedCount(), 0);
  input.expireIfDue(kStart + kDelay, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(input.takeRejectedCount(), 1);
}

}  // namespace
