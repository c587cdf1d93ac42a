/*
 * Checks declaresTooMuch against a table of declared sizes. Pixel bytes are counted from bits per
 * pixel, and 32 MiB passes even from an 8-byte file. Above that, the file must hold one byte per
 * 4096 pixel bytes, or one per 128 for TARGA. One row past 16384 x 16384 pixels is refused even
 * from a terabyte.
 */
#include "image/input_file.h"

#include <gtest/gtest.h>

namespace imbrix::test {
namespace {

TEST(DeclaredSize, PixelBytesInBitsAndTheExpansionRuleOnlyWhereItCosts) {
  const struct {
    const char* what;
    FREE_IMAGE_FORMAT format;
    unsigned width, height, bpp;
    unsigned long long fileSize;
    bool refused;
  } cases[] = {
      {"blank 1024 x 1024 mask", FIF_PNG, 1024, 1024, 1, 207, false},
      {"blank A4 page in G4", FIF_TIFF, 2480, 3508, 1, 600, false},
      {"the widest two-level image of the budget, from nothing", FIF_TIFF, 16384, 16384, 1, 8,
       false},
      {"32 MiB at 16 bits, from nothing", FIF_PNG, 4096, 4096, 16, 8, false},
      {"just past 32 MiB, from nothing", FIF_PNG, 4096, 4097, 16, 8, true},
      {"64 MiB at 8 bits, from 16 KiB", FIF_PNG, 8192, 8192, 8, 16384, false},
      {"64 MiB at 8 bits, from one byte less", FIF_PNG, 8192, 8192, 8, 16383, true},
      {"1 GiB at 32 bits, from 100 bytes", FIF_BMP, 16384, 16384, 32, 100, true},
      {"TARGA runs expand 128 times at most", FIF_TARGA, 4096, 4096, 24, 393216, false},
      {"TARGA one byte short of that", FIF_TARGA, 4096, 4096, 24, 393215, true},
      {"one row past the pixel budget", FIF_PNG, 16384, 16385, 1, 1ULL << 40, true},
  };
  for (const auto& c : cases) {
    // For example, 8192 x 8192 at 8 bits is 67108864 bytes, exactly 4096 times 16384, so 16384
    // passes and 16383 fails; TARGA's 4096 x 4096 x 3 is 128 times 393216.
    EXPECT_EQ(declaresTooMuch(c.format, c.width, c.height, c.bpp, c.fileSize), c.refused) << c.what;
  }
}

}  // namespace
}  // namespace imbrix::test
