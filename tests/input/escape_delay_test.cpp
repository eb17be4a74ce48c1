// The escape delay that ESCDELAY asks for.
#include "console/input/escape_delay.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

using std::chrono::milliseconds;

struct DelayCase {
  // An unset variable is nullopt, which the failure message prints as (unset).
  std::optional<std::string_view> escdelay;
  milliseconds expected;
};

// The upper limit is inclusive: 10000 is taken as it stands, while 10001 falls back to 100, the
// same delay as with no variable. A sign, a space, a unit or an exponent spoils the whole text, so
// 50ms gives 100 and not 50.
TEST(EscapeDelay, TakesWholeMillisecondsFromZeroToTenSecondsAndIgnoresEverythingElse) {
  const DelayCase cases[] = {
      {std::nullopt, milliseconds{100}},
      {"", milliseconds{100}},
      {"0", milliseconds{0}},
      {"25", milliseconds{25}},
      {"300", milliseconds{300}},
      {"10000", milliseconds{10000}},
      {"10001", milliseconds{100}},
      {"-5", milliseconds{100}},
      {"50ms", milliseconds{100}},
      {" 50", milliseconds{100}},
      {"1e3", milliseconds{100}},
      {"99999999999999999999", milliseconds{100}},
  };
  for (const DelayCase& c : cases) {
    EXPECT_EQ(console::escapeDelayFrom(c.escdelay), c.expected)
        << "ESCDELAY=" << c.escdelay.value_or("(unset)");
  }
}

}  // namespace
