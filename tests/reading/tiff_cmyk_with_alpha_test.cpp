// CMYK TIFFs with a sample past the inks, as GraphicsMagick and ImageMagick
// write an image with an alpha channel in CMYK for print: every operation,
// -m and -a included, reads them, which the library refused ("Unable to
// handle this format").
#include <gtest/gtest.h>

#include <string>

#include "reading/tiff_sources.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// GraphicsMagick declares the fifth sample unspecified: Pillow shows the
// inks only, ImageMagick takes the sample as alpha, here opaque, so that both
// show the same pixels.
TEST(TiffCmykWithAlpha, ShownAsPillowAndImageMagickShowIt) {
  const TiffMaker cases[] = {
      {"GraphicsMagick", "gm convert rgb.png -matte -colorspace cmyk in.tif"},
      {"GraphicsMagick, LZW", "gm convert rgb.png -matte -colorspace cmyk -compress lzw in.tif"},
      {"GraphicsMagick, three pages",
       "gm convert rgb.png rgb.png rgb.png -matte -colorspace cmyk in.tif"},
  };
  for (const TiffMaker& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string expected = writeTiffBothReadAlike(dir, c.make);
    expectQuietRun(dir, {"-ftif", "-m", "in.tif", "page_", ".tif"});
    EXPECT_EQ(pillowPixels(dir, {"page_0-37x21-32.tif"}).at(0), expected);
    expectQuietRun(dir, {"-ftif", "-a", "in.tif", "page_0-37x21-32.tif"});
    for (const std::string& page : pillowPagePixels(dir, "in.tif")) EXPECT_EQ(page, expected);
    expectConvertedToPngAs(dir, expected, 24);
  }
}

// ImageMagick declares it unassociated alpha, which Pillow does not read.
TEST(TiffCmykWithAlpha, AlphaShownAsImageMagickShowsIt) {
  TempDir dir;
  writeSources(dir);
  runChecked({"/usr/bin/convert", "rgba.png", "-colorspace", "cmyk", "in.tif"}, dir.path());
  expectQuietRun(dir, {"-ftif", "-cpng", "in.tif", "out.png"});
  EXPECT_EQ(bppOf(dir, FIF_PNG, "out.png"), 32u);
  EXPECT_EQ(imageMagickPixels(dir, "out.png"), imageMagickPixels(dir, "in.tif"));
}

}  // namespace
}  // namespace imbrix::test
