// The code page 437 table the renderer draws with and the decoder reads with.
#include "console/base/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using console::appendUtf8;
using console::cp437ToUnicode;
using console::unicodeToCp437;

// The samples include both ends of the table and codes below 32, which draw symbols here rather
// than act as controls.
TEST(Cp437, GlyphsOfLandmarkCodes) {
  const struct {
    unsigned char code;
    char32_t glyph;
  } cases[] = {
      {0, U' '},        {1, U'\u263A'},   {13, U'\u266A'},  {27, U'\u2190'},  {31, U'\u25BC'},
      {32, U' '},       {'A', U'A'},      {'~', U'~'},      {127, U'\u2302'}, {128, U'\u00C7'},
      {130, U'\u00E9'}, {158, U'\u20A7'}, {176, U'\u2591'}, {201, U'\u2554'}, {219, U'\u2588'},
      {224, U'\u03B1'}, {225, U'\u00DF'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437ToUnicode(c.code), c.glyph) << "code " << int{c.code};
  }
}

// Zero is left out because codes 0 and 32 both draw a space, and the space maps back to 32. The
// counter is an int, as an unsigned char could never exceed 255 and end the loop.
TEST(Cp437, EveryCodeButZeroMapsBackFromItsGlyph) {
  for (int code = 1; code <= 255; ++code) {
    const auto back = unicodeToCp437(cp437ToUnicode(static_cast<unsigned char>(code)));
    // ASSERT leaves the test here, so an empty result is never dereferenced below.
    ASSERT_TRUE(back.has_value()) << "code " << code;
    EXPECT_EQ(*back, code);
  }
}

// A control character differs from the glyph drawn for its code: code 27 draws U+2190, yet U+001B
// itself has no code.
TEST(Cp437, ControlCharactersAndForeignCharactersHaveNoCode) {
  for (const char32_t c :
       {U'\0', U'\a', U'\n', U'\x1b', U'\x7f', U'\u0080', U'\u20AC', U'\u00C0', U'\U0001F600'}) {
    EXPECT_FALSE(unicodeToCp437(c).has_value()) << "U+" << std::hex << unsigned{c};
  }
}

TEST(Cp437, Utf8Encoding) {
  const struct {
    char32_t c;
    const char* utf8;
  } cases[] = {
      {U'A', "A"},
      {U'\u00E9', "\xc3\xa9"},
      {U'\u07FF', "\xdf\xbf"},
      {U'\u2591', "\xe2\x96\x91"},
      {U'\U0001F600', "\xf0\x9f\x98\x80"},
      {0xD800, "\xef\xbf\xbd"},
      {0x110000, "\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    // The leading "x" shows that the bytes are appended, not assigned.
    std::string out = "x";
    appendUtf8(out, c.c);
    EXPECT_EQ(out, std::string("x") + c.utf8) << "U+" << std::hex << unsigned{c.c};
  }
}

}  // namespace
