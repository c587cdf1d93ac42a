/*
 * Checks that buildPageName joins prefix, page number, width x height, depth and suffix exactly as
 * given. The numbers must come out in full, without digit grouping, even when the global locale
 * groups digits.
 */
#include "pages/page_name.h"

#include <gtest/gtest.h>

#include <string>

#include "support/digit_grouping.h"

namespace imbrix {
namespace {

struct NameCase {
  const char* prefix;
  int pageNumber;
  unsigned width, height, bitsPerPixel;
  const char* suffix;
  const char* expected;
};

TEST(PageNames, PrefixNumbersAndSuffixJoinedAsIs) {
  // Nothing separates the prefix from the number: prefix "0" and page 0 give "00". A width of
  // 4000000000 exceeds int, which the unsigned fields allow.
  const NameCase cases[] = {
      {"icon_", 2, 48, 48, 32, ".ico", "icon_2-48x48-32.ico"},
      {"", 0, 16, 16, 4, "", "0-16x16-4"},
      {"out/p", 10, 1, 65535, 8, ".tif", "out/p10-1x65535-8.tif"},
      {"a-", 1234567, 4000000000u, 7, 24, "-b.x.y", "a-1234567-4000000000x7-24-b.x.y"},
      {"0", 0, 0, 0, 0, "0", "00-0x0-00"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(buildPageName(c.prefix, c.pageNumber, c.width, c.height, c.bitsPerPixel, c.suffix),
              c.expected);
  }
}

TEST(PageNames, GlobalLocaleDoesNotReachTheNumbers) {
  EXPECT_EQ(test::underDigitGroupingLocale(
                [] { return buildPageName("p", 12345, 1024, 2048, 32, ".tif"); }),
            "p12345-1024x2048-32.tif");
}

}  // namespace
}  // namespace imbrix
