// 32-bit bitfields bitmaps whose masks put the channels in any byte: SDL's and
// gdk-pixbuf's red-first order, ImageMagick's blue-first one, and those with
// no alpha mask, whose spare byte is no alpha. Each must load with the pixels
// Pillow and ImageMagick read from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "image/formats/byte_source.h"
#include "reading/bitmap_sheets.h"
#include "support/bitmap_images.h"
#include "support/images.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// Masks in red, green, blue, alpha order: red in the high byte, alpha in the low one.
constexpr BitmapMasks kRedFirst = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};

// The source's pixels, made opaque when the bitmap has no alpha.
ImagePtr expectedImage(bool opaque) {
  // The same 16x8 pattern the bitmaps are written from. When there is no alpha mask, the spare
  // byte is not alpha, so every expected alpha becomes 255.
  ImagePtr image = makePatternImage(16, 8, 32);
  return opaque ? withEveryAlpha(std::move(image), 255) : std::move(image);
}

// Each case writes a 32-bit bitfields bitmap from the pattern, the expected PNG and ImageMagick's
// conversion. It then converts the bitmap to PNG, back to BMP and to PNG again. Pillow's pixels
// for each file are compared with those of expected.png.
TEST(BitmapColourMasks, ConvertAndBackWithThePixelsOtherReadersRead) {
  // clang-format off
  const struct {
    const char* what;
    // The info header's size: 124 for V5, 108 for V4; with 40 the masks follow the header.
    std::uint32_t infoSize;
    BitmapMasks masks;
    // pillowReadsIt sends in.bmp itself to Pillow; opaque makes every expected alpha 255.
    bool pillowReadsIt, opaque;
    // ImageMagick takes an alpha mask from the pixels after a 52-byte header.
    bool magickReadsIt = true;
  } cases[] = {
      {"V5, red in the high byte, alpha in the low (SDL, gdk-pixbuf)", 124, kRedFirst, true, false},
      {"V5, blue, green, red, alpha bytes (ImageMagick)", 124,
       {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, true, false},
      {"V5, red, green, blue, alpha bytes", 124, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
       true, false},
      {"V4, alpha, red, green, blue bytes", 108, {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
       false, false},
      {"V4, alpha in the second byte", 108, {0x000000FF, 0x00FF0000, 0xFF000000, 0x0000FF00},
       false, false},
      {"56 bytes, alpha in the third byte", 56, {0xFF000000, 0x0000FF00, 0x000000FF, 0x00FF0000},
       false, false},
      {"V5, no alpha mask", 124, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, true, true},
      {"V4, red in the high byte, no alpha mask", 108, {0xFF000000, 0x00FF0000, 0x0000FF00, 0},
       true, true},
      {"52 bytes, which hold no alpha mask", 52, kRedFirst, false, true, false},
      {"40 bytes, masks after the header, red in the high byte", 40, kRedFirst, true, true},
      {"40 bytes, masks after the header, blue in the low byte", 40,
       {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, true, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, so the check of entries below sees only this case's files.
    TempDir dir;
    ImagePtr source = makePatternImage(16, 8, 32);
    writeFile(dir.file("in.bmp"), bitfieldsBitmap32(source.get(), c.infoSize, c.masks));
    saveFixture(FIF_PNG, expectedImage(c.opaque).get(), dir.file("expected.png"));
    // The 56-byte header holds no gamma; ImageMagick would take one from
    // the bytes after it.
    runChecked({"/usr/bin/convert", "in.bmp", "-strip", "magick.png"}, dir.path());

    const RunResult run = runImbrix({"-fbmp", "-cpng", "in.bmp", "out.png"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    // A successful conversion prints nothing.
    EXPECT_EQ(run.out, "");
    const RunResult back = runImbrix({"-fpng", "-cbmp", "out.png", "back.bmp"}, dir.path());
    EXPECT_EQ(back.exitCode, 0);
    const RunResult again = runImbrix({"-fbmp", "-cpng", "back.bmp", "again.png"}, dir.path());
    EXPECT_EQ(again.exitCode, 0);
    // Exactly these files: the runs leave nothing else behind.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"in.bmp", "expected.png", "magick.png",
                                                    "out.png", "back.bmp", "again.png"}));

    // expected.png comes first because every other file is compared with pixels[0].
    std::vector<std::string> read = {"expected.png", "out.png", "again.png"};
    if (c.magickReadsIt) read.push_back("magick.png");
    if (c.pillowReadsIt) read.push_back("in.bmp");
    const std::vector<std::string> pixels = pillowPixels(dir, read);
    ASSERT_EQ(pixels.size(), read.size());
    for (std::size_t i = 1; i < read.size(); ++i) EXPECT_EQ(pixels[i], pixels[0]) << read[i];
  }
}

// The 124-byte bitmaps go through the split and tile commands of the shared helper, which expects
// the sheet to be named sheet.bmp.
TEST(BitmapColourMasks, SplitIntoAlphaAndTiles) {
  const struct {
    const char* what;
    BitmapMasks masks;
    bool opaque;
  } cases[] = {
      {"red in the high byte, alpha in the low", kRedFirst, false},
      {"red in the high byte, no alpha mask", {0xFF000000, 0x00FF0000, 0x0000FF00, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ImagePtr source = makePatternImage(16, 8, 32);
    writeFile(dir.file("sheet.bmp"), bitfieldsBitmap32(source.get(), 124, c.masks));
    ImagePtr expected = expectedImage(c.opaque);

    // Writes c.bmp, a.bmp, t0.bmp and t1.bmp beside the sheet; the check below allows nothing
    // more.
    expectSplitsOfSheet(dir, expected.get());
    EXPECT_EQ(dir.entries(),
              (std::set<std::string>{"sheet.bmp", "c.bmp", "a.bmp", "t0.bmp", "t1.bmp"}));
  }
}

// Pillow refuses these as well; ImageMagick shows other colours than the
// masks give, or mixes channels.
TEST(BitmapColourMasks, MasksNoOtherReaderHonoursAreRefused) {
  // One folder serves every case, and in.bmp is overwritten each time.
  TempDir dir;
  ImagePtr source = makePatternImage(16, 8, 32);
  const auto thirtyTwoBit = [&](const BitmapMasks& masks) {
    return bitfieldsBitmap32(source.get(), 124, masks);
  };
  saveFixture(FIF_PNG, source.get(), dir.file("src.png"));
  // ImageMagick writes a 16-bit 5-6-5 bitmap without alpha; its masks are overwritten below for
  // each case.
  runChecked(
      {"/usr/bin/convert", "src.png", "-alpha", "off", "-define", "bmp:subtype=RGB565", "565.bmp"},
      dir.path());
  const std::string sixteenBit = readFile(dir.file("565.bmp"));
  const auto withSixteenBitMasks = [&](std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    std::string file = sixteenBit;
    const std::uint32_t masks[] = {red, green, blue};
    for (std::size_t i = 0; i < 3; ++i) {
      // The red, green and blue masks begin 40 bytes into the info header, at file offset 14 + 40
      // = 54, whether the header is 40 bytes long or longer.
      putLittleEndian32(reinterpret_cast<std::uint8_t*>(&file[54 + 4 * i]), masks[i]);
    }
    return file;
  };
  // Channels that are split, overlapping, shared, wider than a byte or missing, and 16-bit masks
  // other than 5-6-5 with red high: every one must fail to load.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a mask of bits apart", thirtyTwoBit({0x00FF0000, 0x0000FF00, 0x00F0000F, 0xFF000000})},
      {"masks that overlap", thirtyTwoBit({0x00FFFF00, 0x0000FF00, 0x000000FF, 0xFF000000})},
      {"two channels in one byte", thirtyTwoBit({0x00FF0000, 0x00FF0000, 0x000000FF, 0})},
      {"10 bits a colour", thirtyTwoBit({0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000})},
      {"no red", thirtyTwoBit({0, 0x0000FF00, 0x000000FF, 0xFF000000})},
      {"16 bits, 4-4-4", withSixteenBitMasks(0x0F00, 0x00F0, 0x000F)},
      {"16 bits, 5-6-5 with blue high", withSixteenBitMasks(0x001F, 0x07E0, 0xF800)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir.file("in.bmp"), c.bytes);
    const RunResult run = runImbrix({"-fbmp", "-cpng", "in.bmp", "out.png"}, dir.path());
    // Exit code 2 and the load error are expected on a refused mask.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "Error: Failed to load in.bmp\n");
    // A refused load leaves no out.png behind.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"src.png", "565.bmp", "in.bmp"}));
  }
}

}  // namespace
}  // namespace imbrix::test
