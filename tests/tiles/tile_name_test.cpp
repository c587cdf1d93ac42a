/*
 * Checks that tile names are the prefix, the plain decimal number and the suffix joined as given,
 * from 0 up to the largest 64-bit value, with no padding or digit grouping.
 */
#include "tiles/tile_name.h"

#include <gtest/gtest.h>

#include "support/digit_grouping.h"

namespace imbrix {
namespace {

TEST(TileName, PrefixPlainDecimalSuffix) {
  struct Case {
    const char* prefix;
    std::uint64_t number;
    const char* suffix;
    const char* expected;
  };
  const Case cases[] = {
      {"tile_", 12, ".tga", "tile_12.tga"},
      {"", 0, "", "0"},
      {"", 10, "", "10"},
      {"a b/", 9, "-x.png", "a b/9-x.png"},
      {"t", 18446744073709551615ull, ".bmp", "t18446744073709551615.bmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(buildTileName(c.prefix, c.number, c.suffix), c.expected);
  }
}

// A global locale that groups digits must not reach the names.
TEST(TileName, IgnoresTheGlobalLocale) {
  // The helper runs the lambda under a grouping locale and returns its name, which must still read
  // 1234567.
  EXPECT_EQ(test::underDigitGroupingLocale([] { return buildTileName("p", 1234567, "s"); }),
            "p1234567s");
}

}  // namespace
}  // namespace imbrix
