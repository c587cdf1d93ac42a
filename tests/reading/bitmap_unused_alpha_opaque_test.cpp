// 32-bit bitmaps whose fourth byte is zero in every pixel, as X8R8G8B8 and
// bitfields without alpha store them: the byte is unused, and every
// operation reads the pixels as opaque, as other readers show them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "image/formats/byte_source.h"
#include "support/bitmap_images.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// Colours in the first three bytes of each pixel, the fourth given by `alpha`.
template <typename Alpha>
ImagePtr makeBitmapPixels(Alpha alpha) {
  ImagePtr image = makePatternImage(5, 3, 32);
  for (unsigned y = 0; y < 3; ++y) {
    for (unsigned x = 0; x < 5; ++x) {
      Bytes pixel = pixelAt(image.get(), x, y);
      pixel[FI_RGBA_ALPHA] = alpha(x, y);
      setPixel(image.get(), x, y, pixel);
    }
  }
  return image;
}

// in.bmp converted to a 32-bit TARGA of the pixels of `expected`.
void expectConvertedToTargaAs(const TempDir& dir, FIBITMAP* expected) {
  const RunResult run = runImbrix({"-fbmp", "-ctga", "in.bmp", "out.tga"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  ImagePtr out = loadBack(FIF_TARGA, dir.file("out.tga"));
  ASSERT_TRUE(out);
  ASSERT_EQ(FreeImage_GetBPP(out.get()), 32u);
  EXPECT_EQ(pixelRows(out.get()), pixelRows(expected));
}

TEST(ThirtyTwoBitBitmaps, UnusedFourthByteReadsAsOpaque) {
  const struct {
    const char* what;
    ImagePtr pixels;
    ImagePtr expected;
  } cases[] = {
      {"X8R8G8B8", makeBitmapPixels([](unsigned, unsigned) { return BYTE{0}; }),
       makeBitmapPixels([](unsigned, unsigned) { return BYTE{255}; })},
      {"one pixel's alpha is not zero",
       makeBitmapPixels([](unsigned x, unsigned y) { return BYTE(x == 4 && y == 2 ? 1 : 0); }),
       makeBitmapPixels([](unsigned x, unsigned y) { return BYTE(x == 4 && y == 2 ? 1 : 0); })},
      {"alpha everywhere",
       makeBitmapPixels([](unsigned x, unsigned y) { return BYTE(x * 50 + y); }),
       makeBitmapPixels([](unsigned x, unsigned y) { return BYTE(x * 50 + y); })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file("in.bmp"), bitmap32(c.pixels.get()));
    expectConvertedToTargaAs(dir, c.expected.get());
  }
}

TEST(ThirtyTwoBitBitmaps, OpaqueInEveryOperationThatReadsThem) {
  TempDir dir;
  ImagePtr pixels = makeBitmapPixels([](unsigned, unsigned) { return BYTE{0}; });
  writeFile(dir.file("x8.bmp"), bitmap32(pixels.get()));
  // The PNG writer stores an opaque image as 24-bit colour.
  ASSERT_EQ(runImbrix({"-fbmp", "-cpng", "x8.bmp", "x8.png"}, dir.path()).exitCode, 0);
  ImagePtr png = loadBack(FIF_PNG, dir.file("x8.png"));
  ASSERT_TRUE(png);
  ImagePtr colours(FreeImage_ConvertTo24Bits(pixels.get()));
  EXPECT_EQ(pixelRows(png.get()), pixelRows(colours.get()));

  ASSERT_EQ(runImbrix({"-fbmp", "-s", "x8.bmp", "c.bmp", "a.bmp"}, dir.path()).exitCode, 0);
  ImagePtr alpha = loadBack(FIF_BMP, dir.file("a.bmp"));
  ASSERT_TRUE(alpha);
  EXPECT_EQ(pixelRows(alpha.get()), Bytes(15, 255));
}

// Bitfields whose alpha mask is zero: the fourth byte is unused.
TEST(ThirtyTwoBitBitmaps, UnusedFourthByteOfAV5HeaderReadsAsOpaque) {
  TempDir dir;
  saveFixture(FIF_PNG, makePatternImage(16, 8, 32).get(), dir.file("src.png"));
  runChecked({"/usr/bin/convert", "src.png", "made.bmp"}, dir.path());
  std::string v5 = readFile(dir.file("made.bmp"));
  auto* bytes = reinterpret_cast<std::uint8_t*>(&v5[0]);
  for (std::size_t at = littleEndian32(bytes + 10) + 3; at < v5.size(); at += 4) v5[at] = 0;
  putLittleEndian32(bytes + 14 + 52, 0);  // the alpha mask
  writeFile(dir.file("in.bmp"), v5);
  expectConvertedToTargaAs(dir, withEveryAlpha(makePatternImage(16, 8, 32), 255).get());
}

// An alpha byte that is zero in every pixel is unused, wherever the masks
// put it, as it is in the blue-first order: here red first, alpha last.
TEST(ThirtyTwoBitBitmaps, UnusedAlphaInAnyMaskedByteReadsAsOpaque) {
  TempDir dir;
  ImagePtr source = withEveryAlpha(makePatternImage(16, 8, 32), 0);
  writeFile(dir.file("in.bmp"),
            bitfieldsBitmap32(source.get(), 124, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}));
  expectConvertedToTargaAs(dir, withEveryAlpha(makePatternImage(16, 8, 32), 255).get());
}

}  // namespace
}  // namespace imbrix::test
