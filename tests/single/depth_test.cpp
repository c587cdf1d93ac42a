/*
 * Tests normalizeDepth, which takes ownership of an image and returns it at 8, 24 or 32 bits per
 * pixel. Images already at those depths must come back as the same handle, with unchanged pixels
 * and palette. 1- and 4-bit indexed images must become 8-bit and keep their colours. 16-bit colour
 * in the 565 or 555 layout must become 24-bit. Each test builds its image with FreeImage and
 * compares raw rows, palette bytes or single pixels.
 */
#include "single/depth.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/images.h"

namespace imbrix::test {
namespace {

TEST(NormalizeDepth, SupportedDepthsComeBackAsTheSameUntouchedHandle) {
  for (unsigned bpp : {8u, 24u, 32u}) {
    ImagePtr image = makePatternImage(5, 3, bpp);
    // The raw pointer is taken before the move so the test can tell whether the same bitmap came
    // back, not merely equal pixels.
    FIBITMAP* const given = image.get();
    const Bytes pixels = pixelRows(given);
    const Bytes palette = paletteBytes(given);
    image = normalizeDepth(std::move(image));
    EXPECT_EQ(image.get(), given) << bpp;
    EXPECT_EQ(pixelRows(image.get()), pixels) << bpp;
    EXPECT_EQ(paletteBytes(image.get()), palette) << bpp;
  }
}

TEST(NormalizeDepth, OneBitBecomesIndexes0And255WithItsTwoColours) {
  ImagePtr image(FreeImage_Allocate(4, 2, 1));
  RGBQUAD* palette = FreeImage_GetPalette(image.get());
  palette[0] = RGBQUAD{10, 20, 30, 0};
  palette[1] = RGBQUAD{200, 210, 220, 0};
  FreeImage_GetScanLine(image.get(), 1)[0] = 0xA0;  // top row: 1 0 1 0

  image = normalizeDepth(std::move(image));
  ASSERT_EQ(FreeImage_GetBPP(image.get()), 8u);
  EXPECT_EQ(FreeImage_GetWidth(image.get()), 4u);
  EXPECT_EQ(FreeImage_GetHeight(image.get()), 2u);
  // Index 1 must widen to 255 and index 0 stay 0, so the top row 1 0 1 0 reads 255 0 255 0 and the
  // other row stays zero.
  EXPECT_EQ(pixelRows(image.get()), (Bytes{255, 0, 255, 0, 0, 0, 0, 0}));
  const Bytes colours = paletteBytes(image.get());
  // The first palette entry keeps colour 0 and the last keeps colour 1, matching the new indexes 0
  // and 255.
  EXPECT_EQ(Bytes(colours.begin(), colours.begin() + 3), (Bytes{10, 20, 30}));
  EXPECT_EQ(Bytes(colours.end() - 3, colours.end()), (Bytes{200, 210, 220}));
}

TEST(NormalizeDepth, FourBitKeepsIndexesAndColourPalette) {
  ImagePtr image(FreeImage_Allocate(16, 1, 4));
  RGBQUAD* palette = FreeImage_GetPalette(image.get());
  for (BYTE i = 0; i < 16; ++i) palette[i] = RGBQUAD{BYTE(i * 3), BYTE(255 - i), BYTE(i * 16), 0};
  BYTE* row = FreeImage_GetScanLine(image.get(), 0);
  // Each byte packs two 4-bit pixels, high nibble first: byte i holds indexes 2i and 2i+1, so byte
  // 3 is 0x67 and the row reads 0 to 15.
  for (unsigned i = 0; i < 8; ++i) row[i] = static_cast<BYTE>((2 * i) << 4 | (2 * i + 1));

  image = normalizeDepth(std::move(image));
  ASSERT_EQ(FreeImage_GetBPP(image.get()), 8u);
  Bytes expected;
  // Unlike the 1-bit case, 4-bit indexes must keep their values rather than be spread across 0 to
  // 255.
  for (BYTE i = 0; i < 16; ++i) expected.push_back(i);
  EXPECT_EQ(pixelRows(image.get()), expected);
  const RGBQUAD* converted = FreeImage_GetPalette(image.get());
  for (BYTE i = 0; i < 16; ++i) {
    EXPECT_EQ(converted[i].rgbBlue, i * 3);
    EXPECT_EQ(converted[i].rgbGreen, 255 - i);
    EXPECT_EQ(converted[i].rgbRed, i * 16);
  }
}

TEST(NormalizeDepth, SixteenBitColourBecomes24Bits) {
  const struct {
    unsigned red, green, blue;
  } layouts[] = {{FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK},
                 {FI16_555_RED_MASK, FI16_555_GREEN_MASK, FI16_555_BLUE_MASK}};
  for (const auto& masks : layouts) {
    ImagePtr image(FreeImage_Allocate(3, 2, 16, masks.red, masks.green, masks.blue));
    // Pure red in either layout.
    const WORD red = static_cast<WORD>(masks.red);
    std::memcpy(FreeImage_GetScanLine(image.get(), 1), &red, sizeof red);
    image = normalizeDepth(std::move(image));
    ASSERT_EQ(FreeImage_GetBPP(image.get()), 24u);
    EXPECT_EQ(FreeImage_GetWidth(image.get()), 3u);
    EXPECT_EQ(pixelAt(image.get(), 0, 0), (Bytes{0, 0, 255}));
    EXPECT_EQ(pixelAt(image.get(), 1, 0), (Bytes{0, 0, 0}));
  }
}

}  // namespace
}  // namespace imbrix::test
