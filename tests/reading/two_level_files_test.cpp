// Two-level images, masks and scanned pages, compress far better than other
// images: each loads and goes through every operation with its pixels.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pages/page_fixtures.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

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

}  // namespace
}  // namespace imbrix::test
