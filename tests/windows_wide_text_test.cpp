// The Windows command line's UTF-16 as the UTF-8 the programs keep names in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/windows/wide_text.h"

namespace {

using console::windows::utf8FromUtf16;

// The expected bytes are written as escapes, so the source file's own encoding cannot change them.
struct WideCase {
  std::u16string wide;
  std::string utf8;
};

TEST(WideText, EveryLengthOfUtf8AndLoneSurrogatesReplaced) {
  // The characters take one, two, three and four bytes; the last needs a surrogate pair. A high or
  // low surrogate alone becomes EF BF BD.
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

}  // namespace
