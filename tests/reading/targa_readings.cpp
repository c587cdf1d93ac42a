/*
 * Helpers for the TARGA tests: one writes ImageMagick's reading of a file as a PNG; the other
 * converts and tiles in.tga with the tool and checks that both outputs match a reference file as
 * Pillow reads it.
 */
#include "reading/targa_readings.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/pillow.h"
#include "support/run.h"

namespace imbrix::test {

void magickReading(const TempDir& dir, const std::string& name, const std::string& png) {
  // -auto-orient puts bottom-up rows upright so the reference matches the image as shown.
  runChecked({"/usr/bin/convert", name, "-auto-orient", png}, dir.path());
}

void expectConvertedAndTiledAs(const TempDir& dir, const std::string& expected,
                               const std::string& cellWidth, const std::string& cellHeight) {
  const RunResult convert = runImbrix({"-ftga", "-cpng", "in.tga", "out.png"}, dir.path());
  EXPECT_EQ(convert.exitCode, 0);
  EXPECT_EQ(convert.out, "");
  const RunResult tiles =
      runImbrix({"-ftga", "-t", cellWidth, cellHeight, "in.tga", "tile_", ".tga"}, dir.path());
  EXPECT_EQ(tiles.exitCode, 0);
  EXPECT_EQ(tiles.out, "");
  // The cell is sized to the whole image, so tile_0.tga must hold every pixel of `expected`.
  const std::vector<std::string> pixels = pillowPixels(dir, {expected, "out.png", "tile_0.tga"});
  ASSERT_EQ(pixels.size(), 3u);
  EXPECT_EQ(pixels[1], pixels[0]);
  EXPECT_EQ(pixels[2], pixels[0]);
}

}  // namespace imbrix::test
