// The search for the end-of-line code that ends an RLE8 bitmap's last row
// before its end-of-bitmap code, on bitmaps in memory.
#include "image/formats/bmp_rle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/bitmap_file.h"

namespace imbrix::test {
namespace {

// Codes are RLE8 byte pairs. In the first case (4,1) and (4,2) are runs, each (0,0) ends a row and
// (0,1) ends the bitmap, so the expected kRle8CodesAt + 7 is the second byte of the (0,0) pair
// that closes row two just before the end code.
TEST(RleLastRowEndOfLine, FoundOnlyWhereItEndsTheLastRowBeforeTheEnd) {
  const struct {
    const char* what;
    std::string bitmap;
    std::optional<std::uint64_t> found;
  } cases[] = {
      {"end of line, end of bitmap", rle8Bitmap(2, {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}),
       kRle8CodesAt + 7},
      {"no end of bitmap", rle8Bitmap(2, {4, 1, 0, 0, 4, 2, 0, 0}), kRle8CodesAt + 7},
      {"the last row ended by the end of bitmap", rle8Bitmap(2, {4, 1, 0, 0, 4, 2, 0, 1}),
       std::nullopt},
      {"a row short", rle8Bitmap(3, {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}), std::nullopt},
      {"a delta past the last row", rle8Bitmap(2, {4, 1, 0, 0, 0, 2, 0, 1, 0, 1}), std::nullopt},
      {"run-length coded in 4 bits", rle8Bitmap(2, {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}, 4, 2),
       std::nullopt},
      {"not compressed", rle8Bitmap(2, {4, 1, 0, 0, 4, 2, 0, 0}, 8, 0), std::nullopt},
      {"top-down", rle8Bitmap(-2, {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}), std::nullopt},
  };
  // The last three cases keep the codes but change the header's depth and compression or the sign
  // of its height, and each of them yields nothing.
  for (const auto& c : cases) {
    const MemorySource source(reinterpret_cast<const std::uint8_t*>(c.bitmap.data()),
                              c.bitmap.size());
    EXPECT_EQ(lastRowEndOfLine(source), c.found) << c.what;
  }
}

}  // namespace
}  // namespace imbrix::test
