// Grey TIFFs whose second sample is declared unspecified, as GraphicsMagick
// writes grey with alpha: the sample is read as alpha, as ImageMagick reads
// it and as the tool reads the same sample beside RGB. The library read the
// 16-bit ones as grey pixels of their own, grey and alpha in turn, and gave
// the 8-bit ones one alpha per grey level.
#include <gtest/gtest.h>

#include <string>

#include "reading/tiff_sources.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// Pillow does not read such files.
TEST(TiffGreyWithExtraSample, AlphaShownAsImageMagickShowsIt) {
  for (const char* depth : {"8", "16"}) {
    SCOPED_TRACE(std::string(depth) + "-bit samples");
    TempDir dir;
    writeSources(dir);
    runChecked(
        {"/usr/bin/gm", "convert", "la.png", "-colorspace", "gray", "-depth", depth, "in.tif"},
        dir.path());
    expectQuietRun(dir, {"-ftif", "-cpng", "in.tif", "out.png"});
    EXPECT_EQ(bppOf(dir, FIF_PNG, "out.png"), 32u);
    EXPECT_EQ(imageMagickPixels(dir, "out.png"), imageMagickPixels(dir, "in.tif"));
    // A page file is named for the 32-bit image the page is read as.
    expectQuietRun(dir, {"-ftif", "-m", "in.tif", "page_", ".tif"});
    EXPECT_EQ(imageMagickPixels(dir, "page_0-37x21-32.tif"), imageMagickPixels(dir, "in.tif"));
  }
}

}  // namespace
}  // namespace imbrix::test
