// 8-bit CMYK TIFFs, as ImageMagick, GraphicsMagick and netpbm write them for
// print: every operation shows the colours Pillow and ImageMagick show, where
// the library was one below them in many pixels.
#include <gtest/gtest.h>

#include <string>

#include "reading/tiff_sources.h"
#include "support/pillow.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

TEST(TiffCmyk, ShownRoundedAsPillowAndImageMagickShowIt) {
  const TiffMaker cases[] = {
      {"ImageMagick", "convert rgb.png -colorspace cmyk in.tif"},
      {"ImageMagick, a plane a sample",
       "convert rgb.png -colorspace cmyk -interlace plane in.tif"},
      {"ImageMagick, JPEG", "convert rgb.png -colorspace cmyk -compress jpeg in.tif"},
      {"GraphicsMagick", "gm convert rgb.png -colorspace cmyk in.tif"},
      {"netpbm", "pngtopam rgb.png | pnmtotiffcmyk > in.tif"},
  };
  for (const TiffMaker& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string expected = writeTiffBothReadAlike(dir, c.make);
    expectConvertedToPngAs(dir, expected, 24);
    // One cell the size of the image, so that its tile holds every pixel.
    expectQuietRun(dir, {"-ftif", "-t", "-w37", "-h21", "in.tif", "tile_", ".tif"});
    EXPECT_EQ(pillowPixels(dir, {"tile_0.tif"}).at(0), expected);
  }
}

}  // namespace
}  // namespace imbrix::test
