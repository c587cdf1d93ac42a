/*
 * Checks the admission rule that refuses a file whose declared pixels are out of proportion to its
 * length, with pixel bytes counted from width, height and bits a pixel. Each row gives a format,
 * the declared sizes, the file's length and whether it is fax-coded, together with the verdict the
 * rule must return. The rows sit at the edges where that verdict turns.
 */
#include "image/admission/admission.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace imbrix::test {
namespace {

// The ratio applies only above 16 MiB of pixel bytes: 4096 x 4096 at 8 bits passes from 8 bytes,
// and one row more is refused. Past that, a PNG needs one byte per 4096 pixel bytes, so 64 MiB
// needs 16384 bytes, and a TARGA needs one per 128, so 48 MiB needs 393216. Fax coding lifts the
// ratio, yet the 32768 x 32768 page is still refused in a terabyte.
TEST(DeclaredSize, PixelBytesInBitsAndTheExpansionRuleOnlyWhereItCosts) {
  const struct {
    const char* what;
    FREE_IMAGE_FORMAT format;
    unsigned width, height, bpp;
    std::uint64_t fileSize;
    bool faxCoded;
    bool refused;
  } cases[] = {
      {"blank 1024 x 1024 mask", FIF_PNG, 1024, 1024, 1, 207, false, false},
      {"blank 4096 x 4096 mask", FIF_PNG, 4096, 4096, 1, 2116, false, false},
      {"blank A4 page in G4", FIF_TIFF, 2480, 3508, 1, 600, true, false},
      {"16 MiB at 8 bits, from nothing", FIF_PNG, 4096, 4096, 8, 8, false, false},
      {"a row more, from nothing", FIF_PNG, 4096, 4097, 8, 8, false, true},
      {"the widest two-level image of the budget, uncompressed", FIF_TIFF, 16384, 16384, 1, 154,
       false, true},
      {"the same, fax-coded", FIF_TIFF, 16384, 16384, 1, 154, true, false},
      {"64 MiB at 8 bits, from 16 KiB", FIF_PNG, 8192, 8192, 8, 16384, false, false},
      {"64 MiB at 8 bits, from one byte less", FIF_PNG, 8192, 8192, 8, 16383, false, true},
      {"1 GiB at 32 bits, from 100 bytes", FIF_BMP, 16384, 16384, 32, 100, false, true},
      {"TARGA runs expand 128 times at most", FIF_TARGA, 4096, 4096, 24, 393216, false, false},
      {"TARGA one byte short of that", FIF_TARGA, 4096, 4096, 24, 393215, false, true},
      {"4 GiB at 32 bits, fax-coded in a terabyte", FIF_TIFF, 32768, 32768, 1,
       std::uint64_t{1} << 40, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(declaresTooMuch(c.format, c.width, c.height, c.bpp, c.fileSize, c.faxCoded),
              c.refused)
        << c.what;
  }
}

}  // namespace
}  // namespace imbrix::test
