// 16-bit grey PNGs and TIFFs, as height maps store them: every operation
// reads them as 24-bit grey of each sample's high byte.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pages/page_fixtures.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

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

}  // namespace
}  // namespace imbrix::test
