// Files that other software (and the library itself) writes every day: each
// must load and go through every operation with its pixels and transparency
// as every other reader shows them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pages/page_fixtures.h"
#include "support/bitmap_images.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "support/tiff_pages.h"

namespace imbrix::test {
namespace {

// A two-level image, black on white, whose top-left 8 x 2 pixels are set.
ImagePtr makeMask(unsigned width, unsigned height) {
  ImagePtr mask(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 1));
  RGBQUAD* palette = FreeImage_GetPalette(mask.get());
  palette[0] = RGBQUAD{0, 0, 0, 0};
  palette[1] = RGBQUAD{255, 255, 255, 0};
  for (unsigned y = 0; y < 2; ++y) FreeImage_GetScanLine(mask.get(), int(height - 1 - y))[0] = 0xFF;
  return mask;
}

// What the tool's depth normalisation makes of a mask: indexes 0 and 255.
Bytes maskAt8Bits(FIBITMAP* mask) {
  ImagePtr wide(FreeImage_ConvertTo8Bits(mask));
  return pixelRows(wide.get());
}

struct TwoLevelCase {
  const char* what;
  FREE_IMAGE_FORMAT format;
  const char* ext;
  unsigned width, height;
};

// Files that compress far better than 4096 pixel bytes per file byte: they
// were refused as "Image too large".
TEST(TwoLevelFiles, LoadConvertAndSplit) {
  const TwoLevelCase cases[] = {
      {"1024 x 1024 PNG mask", FIF_PNG, "png", 1024, 1024},
      {"4096 x 4096 PNG mask", FIF_PNG, "png", 4096, 4096},
      // The library writes two-level TIFF pages in CCITT Group 4.
      {"A4 page at 300 dpi in G4", FIF_TIFF, "tif", 2480, 3508},
  };
  for (const TwoLevelCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ImagePtr mask = makeMask(c.width, c.height);
    const std::string in = std::string("in.") + c.ext;
    saveFixture(c.format, mask.get(), dir.file(in));
    const Bytes expected = maskAt8Bits(mask.get());
    // Far below 1 byte of file for each 4096 pixels.
    ASSERT_LT(readFile(dir.file(in)).size() * 4096, c.width * c.height);

    const std::string f = std::string("-f") + c.ext;
    const RunResult convert = runImbrix({f, std::string("-c") + c.ext, in, "out"}, dir.path());
    EXPECT_EQ(convert.exitCode, 0);
    EXPECT_EQ(convert.out, "");
    ImagePtr converted = loadBack(c.format, dir.file("out"));
    ASSERT_TRUE(converted);
    EXPECT_EQ(pixelRows(converted.get()), expected);

    const std::string w = "-w" + std::to_string(c.width / 2);
    const std::string h = "-h" + std::to_string(c.height / 2);
    const RunResult split = runImbrix({f, "-t", w, h, in, "t", ""}, dir.path());
    EXPECT_EQ(split.exitCode, 0);
    EXPECT_EQ(split.out, "");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{in, "out", "t0"}));
    ImagePtr tile = loadBack(c.format, dir.file("t0"));
    ASSERT_TRUE(tile);
    EXPECT_EQ(pixelRows(tile.get()),
              rectangleRows(converted.get(), 0, 0, c.width / 2, c.height / 2));
  }
}

// The library's own two-level pages: written by -m, appended by -a, and split
// again.
TEST(TwoLevelFiles, TiffPagesOfTheLibrarySplitAppendAndLoad) {
  TempDir dir;
  ImagePtr page = makeMask(2480, 3508);
  writeMultipage(FIF_TIFF, dir.file("scan.tif"), {page.get(), page.get()});
  saveFixture(FIF_TIFF, page.get(), dir.file("page.tif"));

  const RunResult split = runImbrix({"-ftif", "-m", "scan.tif", "p", ".tif"}, dir.path());
  EXPECT_EQ(split.exitCode, 0);
  EXPECT_EQ(split.out, "");
  const RunResult reload =
      runImbrix({"-ftif", "-cpng", "p1-2480x3508-1.tif", "p1.png"}, dir.path());
  EXPECT_EQ(reload.exitCode, 0) << reload.out;

  const RunResult append = runImbrix({"-ftif", "-a", "scan.tif", "page.tif"}, dir.path());
  EXPECT_EQ(append.exitCode, 0);
  EXPECT_EQ(append.out, "");
  const std::vector<ImagePtr> pages = readPages(FIF_TIFF, dir.file("scan.tif"));
  ASSERT_EQ(pages.size(), 3u);
  for (const ImagePtr& each : pages) expectSameImage(each.get(), page.get());
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"scan.tif", "page.tif", "p0-2480x3508-1.tif",
                                                  "p1-2480x3508-1.tif", "p1.png"}));
}

// 16-bit grey samples, as height maps store them: 1000 x + 7 y at (x, y).
ImagePtr makeHeightMap() {
  ImagePtr map(FreeImage_AllocateT(FIT_UINT16, 64, 32));
  for (unsigned y = 0; y < 32; ++y) {
    auto* row = reinterpret_cast<WORD*>(FreeImage_GetScanLine(map.get(), int(31 - y)));
    for (unsigned x = 0; x < 64; ++x) row[x] = static_cast<WORD>(x * 1000 + y * 7);
  }
  return map;
}

// Each sample's high byte in blue, green and red.
void expectHighBytesInGrey(FIBITMAP* image, unsigned left, unsigned top) {
  ASSERT_EQ(FreeImage_GetBPP(image), 24u);
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
    for (unsigned x = 0; x < FreeImage_GetWidth(image); ++x) {
      const auto high = static_cast<std::uint8_t>(((left + x) * 1000 + (top + y) * 7) >> 8);
      ASSERT_EQ(pixelAt(image, x, y), (Bytes{high, high, high})) << x << ", " << y;
    }
  }
}

TEST(SixteenBitGrey, ConvertsSplitsAndInsertsAs24BitGrey) {
  for (FREE_IMAGE_FORMAT format : {FIF_PNG, FIF_TIFF}) {
    const std::string f = format == FIF_PNG ? "-fpng" : "-ftif";
    SCOPED_TRACE(f);
    TempDir dir;
    saveFixture(format, makeHeightMap().get(), dir.file("map"));
    const std::string before = readFile(dir.file("map"));

    const RunResult convert = runImbrix({f, "-ctga", "map", "map.tga"}, dir.path());
    EXPECT_EQ(convert.exitCode, 0);
    EXPECT_EQ(convert.out, "");
    ImagePtr converted = loadBack(FIF_TARGA, dir.file("map.tga"));
    ASSERT_TRUE(converted);
    expectHighBytesInGrey(converted.get(), 0, 0);

    const RunResult split = runImbrix({f, "-t", "-w32", "-h32", "map", "t", ""}, dir.path());
    EXPECT_EQ(split.exitCode, 0);
    EXPECT_EQ(split.out, "");
    ImagePtr right = loadBack(format, dir.file("t1"));
    ASSERT_TRUE(right);
    expectHighBytesInGrey(right.get(), 32, 0);

    // A 16-bit tile goes into a 24-bit sheet: both arrive at 24 bits.
    saveFixture(format, makePatternImage(32, 32, 24).get(), dir.file("sheet"));
    ImagePtr tile(FreeImage_Copy(makeHeightMap().get(), 0, 0, 32, 32));
    saveFixture(format, tile.get(), dir.file("tile"));
    const RunResult insert =
        runImbrix({f, "-i", "-w32", "-h32", "-c0", "sheet", "tile"}, dir.path());
    EXPECT_EQ(insert.exitCode, 0) << insert.out;
    ImagePtr sheet = loadBack(format, dir.file("sheet"));
    ASSERT_TRUE(sheet);
    ImagePtr inserted(FreeImage_Copy(sheet.get(), 32, 0, 64, 32));
    expectHighBytesInGrey(inserted.get(), 0, 0);
    EXPECT_EQ(readFile(dir.file("map")), before);
  }
}

TEST(SixteenBitGrey, PageSplitKeepsTheLibrarysDepth) {
  TempDir dir;
  ImagePtr map = makeHeightMap();
  writeMultipage(FIF_TIFF, dir.file("maps.tif"), {map.get()});
  const RunResult run = runImbrix({"-ftif", "-m", "maps.tif", "p", ".tif"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"maps.tif", "p0-64x32-16.tif"}));
}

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
    const RunResult run = runImbrix({"-fbmp", "-ctga", "in.bmp", "out.tga"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    ImagePtr out = loadBack(FIF_TARGA, dir.file("out.tga"));
    ASSERT_TRUE(out);
    ASSERT_EQ(FreeImage_GetBPP(out.get()), 32u);
    EXPECT_EQ(pixelRows(out.get()), pixelRows(c.expected.get()));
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

// An 8-bit palette image whose indexes run 0, 1, 2, ... and palette is colour.
ImagePtr makePalettePage(unsigned seed) {
  ImagePtr image = makeImage(8, 4, 8);
  for (unsigned y = 0; y < 4; ++y) {
    for (unsigned x = 0; x < 8; ++x) setPixel(image.get(), x, y, {BYTE(y * 8 + x + seed)});
  }
  Bytes palette;
  for (unsigned i = 0; i < 256; ++i)
    palette.insert(palette.end(), {BYTE(i * 3), BYTE(255 - i), BYTE(i * 7 + seed)});
  setPalette(image.get(), palette);
  return image;
}

// An uncompressed 8-bit palette TIFF with one page per image, written with
// or without the optional SamplesPerPixel field.
std::string paletteTiff(const std::vector<FIBITMAP*>& images, bool declareSamplesPerPixel) {
  std::vector<TiffPage> pages;
  for (FIBITMAP* image : images)
    pages.push_back(paletteTiffPage(image, declareSamplesPerPixel, false));
  return asText(tiffFile(pages, false));
}

void expectOpaquePalettePage(FIBITMAP* actual, FIBITMAP* expected) {
  ASSERT_TRUE(actual);
  EXPECT_EQ(FreeImage_GetTransparencyCount(actual), 0u);
  EXPECT_FALSE(FreeImage_IsTransparent(actual));
  EXPECT_EQ(pixelRows(actual), pixelRows(expected));
  EXPECT_EQ(paletteBytes(actual), paletteBytes(expected));
}

// FreeImage 3.18 makes up a transparency table for such a page.
TEST(PaletteTiffWithoutSamplesPerPixel, IsTheOpaqueOneSampleImageItDeclares) {
  TempDir dir;
  ImagePtr first = makePalettePage(1);
  ImagePtr second = makePalettePage(2);
  writeFile(dir.file("one.tif"), paletteTiff({first.get()}, false));
  writeFile(dir.file("two.tif"), paletteTiff({first.get(), second.get()}, false));

  ASSERT_EQ(runImbrix({"-ftif", "-cpng", "one.tif", "one.png"}, dir.path()).exitCode, 0);
  expectOpaquePalettePage(loadBack(FIF_PNG, dir.file("one.png")).get(), first.get());

  ASSERT_EQ(runImbrix({"-ftif", "-t", "-w4", "-h4", "one.tif", "t", ".tif"}, dir.path()).exitCode,
            0);
  ImagePtr tile = loadBack(FIF_TIFF, dir.file("t1.tif"));
  ASSERT_TRUE(tile);
  EXPECT_EQ(FreeImage_GetTransparencyCount(tile.get()), 0u);

  // The page files hold the pages as they are, which the tool reads so again.
  const RunResult split = runImbrix({"-ftif", "-m", "two.tif", "p", ".tif"}, dir.path());
  EXPECT_EQ(split.exitCode, 0);
  EXPECT_EQ(split.out, "");
  const std::pair<const char*, FIBITMAP*> pages[] = {{"p0-8x4-8.tif", first.get()},
                                                     {"p1-8x4-8.tif", second.get()}};
  for (const auto& [name, expected] : pages) {
    SCOPED_TRACE(name);
    const std::string png = std::string(name) + ".png";
    ASSERT_EQ(runImbrix({"-ftif", "-cpng", name, png}, dir.path()).exitCode, 0);
    expectOpaquePalettePage(loadBack(FIF_PNG, dir.file(png)).get(), expected);
  }
}

TEST(PaletteTiffWithoutSamplesPerPixel, DeclaredTransparencyIsKept) {
  TempDir dir;
  ImagePtr page = makePalettePage(1);
  writeFile(dir.file("declared.tif"), paletteTiff({page.get()}, true));
  ASSERT_EQ(runImbrix({"-ftif", "-cpng", "declared.tif", "d.png"}, dir.path()).exitCode, 0);
  expectOpaquePalettePage(loadBack(FIF_PNG, dir.file("d.png")).get(), page.get());

  // The library's writer stores an 8-bit page with transparency as palette
  // plus alpha, with SamplesPerPixel 2: that transparency is the file's own.
  BYTE table[256];
  for (int i = 0; i < 256; ++i) table[i] = BYTE(255 - i);
  FreeImage_SetTransparencyTable(page.get(), table, 256);
  saveFixture(FIF_TIFF, page.get(), dir.file("alpha.tif"));
  ASSERT_EQ(runImbrix({"-ftif", "-cpng", "alpha.tif", "a.png"}, dir.path()).exitCode, 0);
  ImagePtr withAlpha = loadBack(FIF_PNG, dir.file("a.png"));
  ASSERT_TRUE(withAlpha);
  EXPECT_GT(FreeImage_GetTransparencyCount(withAlpha.get()), 0u);
}

}  // namespace
}  // namespace imbrix::test
