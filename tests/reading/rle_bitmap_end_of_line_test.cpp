// RLE8 bitmaps whose last row ends with an end-of-line code before the
// end-of-bitmap code, as ImageMagick writes every one of them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/bitmap_file.h"
#include "support/images.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// Made by ImageMagick from a 16 x 8 pattern of some hundred colours, which
// it codes in absolute runs, or from a gradient of one colour a row.
TEST(RleBitmapsEndingWithEndOfLine, ImageMagicksConvertWithThePixelsPillowReads) {
  const struct {
    const char* what;
    const char* source;
    const char* target;
  } cases[] = {
      {"absolute runs", "pattern.png", "BMP3:made.bmp"},
      {"runs of one colour", "gradient.png", "BMP3:made.bmp"},
      {"V5 header", "pattern.png", "made.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    saveFixture(FIF_PNG, makePatternImage(16, 8, 24).get(), dir.file("pattern.png"));
    runChecked({"/usr/bin/convert", "-size", "20x40", "gradient:red-blue", "gradient.png"},
               dir.path());
    runChecked({"/usr/bin/convert", c.source, "-type", "palette", "-compress", "RLE", c.target},
               dir.path());
    const std::string bitmap = readFile(dir.file("made.bmp"));
    ASSERT_GE(bitmap.size(), 4u);
    ASSERT_EQ(bitmap.substr(bitmap.size() - 4), std::string("\0\0\0\1", 4));

    const RunResult run = runImbrix({"-fbmp", "-cpng", "made.bmp", "out.png"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.entries(),
              (std::set<std::string>{"pattern.png", "gradient.png", "made.bmp", "out.png"}));
    const std::vector<std::string> pixels = pillowPixels(dir, {"made.bmp", "out.png"});
    ASSERT_EQ(pixels.size(), 2u);
    EXPECT_EQ(pixels[1], pixels[0]);
  }
}

// Codes that a reader steps over wrongly when it looks for the end of the
// last row without following them. Pillow 9 misreads deltas and empty rows;
// the indexes are known.
TEST(RleBitmapsEndingWithEndOfLine, CodesBeforeTheEndAreFollowed) {
  const struct {
    const char* what;
    std::string bitmap;
    Bytes indexes;  // top row first
  } cases[] = {
      // Its last four bytes are those of an end of line and the end of the
      // bitmap, but the first two are pixels.
      {"an absolute run of the last row ending in index 0",
       rle8Bitmap(2, {4, 1, 0, 0, 0, 4, 7, 7, 0, 0, 0, 1}),
       {7, 7, 0, 0, 1, 1, 1, 1}},
      {"a delta into the last row",
       rle8Bitmap(2, {2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 0, 1}),
       {0, 0, 0, 2, 1, 1, 0, 0}},
      {"an empty row",
       rle8Bitmap(3, {4, 1, 0, 0, 0, 0, 4, 2, 0, 0, 0, 1}),
       {2, 2, 2, 2, 0, 0, 0, 0, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file("in.bmp"), c.bitmap);
    const RunResult run = runImbrix({"-fbmp", "-cbmp", "in.bmp", "out.bmp"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    ImagePtr out = loadBack(FIF_BMP, dir.file("out.bmp"));
    ASSERT_TRUE(out);
    EXPECT_EQ(pixelRows(out.get()), c.indexes);
  }
}

}  // namespace
}  // namespace imbrix::test
