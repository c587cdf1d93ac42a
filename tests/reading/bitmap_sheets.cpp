/*
 * Runs the tool twice on sheet.bmp in `dir`. It first splits the sheet into colour c.bmp and alpha
 * a.bmp, then cuts it into 8x8 tiles. Each output's pixel rows are compared with those taken from
 * `expected`.
 */
#include "reading/bitmap_sheets.h"

#include <gtest/gtest.h>

#include <string>

#include "support/images.h"
#include "support/run.h"

namespace imbrix::test {

void expectSplitsOfSheet(const TempDir& dir, FIBITMAP* expected) {
  const RunResult split = runImbrix({"-fbmp", "-s", "sheet.bmp", "c.bmp", "a.bmp"}, dir.path());
  EXPECT_EQ(split.exitCode, 0);
  EXPECT_EQ(split.out, "");
  ImagePtr colour = loadBack(FIF_BMP, dir.file("c.bmp"));
  ImagePtr alpha = loadBack(FIF_BMP, dir.file("a.bmp"));
  ASSERT_TRUE(colour && alpha);
  // The colour output is checked against `expected` turned to 24 bits, and the alpha output
  // against its alpha channel.
  ImagePtr expectedColour(FreeImage_ConvertTo24Bits(expected));
  ImagePtr expectedAlpha(FreeImage_GetChannel(expected, FICC_ALPHA));
  EXPECT_EQ(pixelRows(colour.get()), pixelRows(expectedColour.get()));
  EXPECT_EQ(pixelRows(alpha.get()), pixelRows(expectedAlpha.get()));

  const RunResult tiles =
      runImbrix({"-fbmp", "-t", "-w8", "-h8", "sheet.bmp", "t", ".bmp"}, dir.path());
  EXPECT_EQ(tiles.exitCode, 0);
  EXPECT_EQ(tiles.out, "");
  // Only t0 and t1 are checked: tile n against the 8x8 rectangle of `expected` at column n * 8 of
  // the top row.
  for (unsigned tile = 0; tile < 2; ++tile) {
    ImagePtr read = loadBack(FIF_BMP, dir.file("t" + std::to_string(tile) + ".bmp"));
    ASSERT_TRUE(read);
    EXPECT_EQ(pixelRows(read.get()), rectangleRows(expected, tile * 8, 0, 8, 8));
  }
}

}  // namespace imbrix::test
