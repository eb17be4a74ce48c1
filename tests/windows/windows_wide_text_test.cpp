// The Windows command line's UTF-16 as the UTF-8 the programs keep names in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/windows/wide_text.h"

namespace {

using console::windows::unfinishedUtf8Tail;
using console::windows::utf16FromUtf8;
using console::windows::utf8FromUtf16;

// One pair serves both directions, though the cases with bad input hold in one direction only.
struct WideCase {
  std::u16string wide;
  std::string utf8;
};

TEST(WideText, EveryLengthOfUtf8AndLoneSurrogatesReplaced) {
  // A surrogate without its partner becomes U+FFFD, the bytes EF BF BD, and the text around it is
  // kept. The literal is split before "b" because a hex escape would take that letter as another
  // digit.
  const std::vector<WideCase> cases{
      {u"credit.cnf", "credit.cnf"},
      {u"\u03A9mega.cnf", "\xCE\xA9mega.cnf"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string{u'a', char16_t{0xD800}, u'b'},
       "a\xEF\xBF\xBD"
       "b"},
      {std::u16string{char16_t{0xDC00}}, "\xEF\xBF\xBD"},
      {std::u16string{char16_t{0xD83D}}, "\xEF\xBF\xBD"},
  };
  for (const WideCase& c : cases) {
    EXPECT_EQ(utf8FromUtf16(c.wide), c.utf8);
  }
}

TEST(WideText, Utf8BackToUtf16WithEveryBadByteReplaced) {
  // Each bad byte gives its own U+FFFD: E2 82 before "A" gives two, and the encoded surrogate ED
  // A0 80 gives three.
  const std::vector<WideCase> cases{
      {u"\u03A9mega.cnf", "\xCE\xA9mega.cnf"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\uFFFDa",
       "\xE9"
       "a"},
      {u"\uFFFD\uFFFDA",
       "\xE2\x82"
       "A"},
      {u"\uFFFD\uFFFD", "\xC0\xAF"},
      {u"\uFFFD\uFFFD\uFFFD", "\xED\xA0\x80"},
  };
  for (const WideCase& c : cases) {
    EXPECT_EQ(utf16FromUtf8(c.utf8), c.wide) << c.utf8;
  }
}

// The result is the number of bytes to hold back: F0 announces four bytes, so F0 9F 98 gives 3.
TEST(WideText, AnUnfinishedCharacterAtTheEndWaitsForTheRest) {
  EXPECT_EQ(unfinishedUtf8Tail("abc"), 0U);
  EXPECT_EQ(unfinishedUtf8Tail("a\xCE"), 1U);
  EXPECT_EQ(unfinishedUtf8Tail("a\xF0\x9F\x98"), 3U);
  EXPECT_EQ(unfinishedUtf8Tail("\xCE\xA9"), 0U) << "whole";
  EXPECT_EQ(unfinishedUtf8Tail("\xE9"), 1U) << "a lead byte, whatever follows";
  EXPECT_EQ(unfinishedUtf8Tail("a\x80"), 0U) << "a stray continuation waits for nothing";
}

}  // namespace
