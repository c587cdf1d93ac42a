// TIFF files with alpha as other software writes them, 16-bit grey with
// alpha, 8-bit grey and palette with alpha and associated alpha among them:
// every operation shows the pixels that Pillow and ImageMagick read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reading/tiff_alpha_pixels.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// The pixels of a TIFF as the tool reads it: converted by it to a PNG, which
// must hold a 32-bit image.
Rgba imbrixReads(const std::string& file, const std::string& directory) {
  const RunResult run = runImbrix({"-ftif", "-cpng", file, file + ".png"}, directory);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  ImagePtr image = loadBack(FIF_PNG, directory + "/" + file + ".png");
  EXPECT_TRUE(image && FreeImage_GetBPP(image.get()) == 32) << file;
  return libraryReads(image.get());
}

Rgba invertedGrey(Rgba pixels) {
  for (Bytes& pixel : pixels) {
    for (size_t i = 0; i < 3; ++i) pixel[i] = static_cast<std::uint8_t>(255 - pixel[i]);
  }
  return pixels;
}

struct ReadCase {
  const char* what;
  std::vector<std::vector<std::string>> make;  // commands that write in.tif from the fixtures
  const char* oracle;                          // the file whose pixels Pillow reads as expected
  bool minIsWhite = false;
};

// FreeImage put the alpha of 16-bit grey in blue, kept one alpha per grey
// level at 8 bits, and kept associated alpha premultiplied.
TEST(TiffAlphaReads, ConvertShowsWhatOtherReadersShow) {
  const ReadCase cases[] = {
      {"8-bit grey and alpha, Pillow", {{"/bin/cp", "la.tif", "in.tif"}}, "la.tif"},
      {"8-bit grey and alpha, ImageMagick", {{"/usr/bin/convert", "la.png", "in.tif"}}, "la.tif"},
      {"16-bit grey and alpha, ImageMagick",
       {{"/usr/bin/convert", "la.png", "-depth", "16", "in.tif"}},
       "la.png"},
      {"16-bit grey and alpha in tiles",
       {{"/usr/bin/convert", "la.png", "-depth", "16", "-define", "tiff:tile-geometry=16x16",
         "in.tif"}},
       "la.png"},
      {"8-bit grey and alpha, one plane each",
       {{"/usr/bin/tiffcp", "-p", "separate", "la.tif", "in.tif"}},
       "la.tif"},
      {"8-bit grey and alpha, min-is-white",
       {{"/bin/cp", "la.tif", "in.tif"}, {"/usr/bin/tiffset", "-s", "262", "0", "in.tif"}},
       "la.tif",
       true},
      {"16-bit grey and alpha, min-is-white",
       {{"/usr/bin/convert", "la.png", "-depth", "16", "-compress", "none", "in.tif"},
        {"/usr/bin/tiffset", "-s", "262", "0", "in.tif"}},
       "la.png",
       true},
      {"associated alpha",
       {{"/usr/bin/convert", "rgba.png", "-define", "tiff:alpha=associated", "in.tif"}},
       "in.tif"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeRgbaPng(dir.path());
    for (const std::vector<std::string>& command : c.make) runChecked(command, dir.path());
    const Rgba expected = c.minIsWhite ? invertedGrey(pillowReads(c.oracle, dir.path()))
                                       : pillowReads(c.oracle, dir.path());

    const RunResult run = runImbrix({"-ftif", "-cpng", "in.tif", "out.png"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    ImagePtr out = loadBack(FIF_PNG, dir.file("out.png"));
    ASSERT_TRUE(out);
    EXPECT_EQ(FreeImage_GetBPP(out.get()), 32u);
    EXPECT_EQ(libraryReads(out.get()), expected);
  }
}

TEST(TiffAlphaReads, EveryOperationReadsThePagesSo) {
  TempDir dir;
  writeRgbaPng(dir.path());
  runChecked({"/usr/bin/convert", "rgba.png", "-define", "tiff:alpha=associated", "assoc.tif"},
             dir.path());
  runChecked({"/usr/bin/convert", "la.png", "-depth", "16", "la16.tif"}, dir.path());
  const Rgba grey = pillowReads("la.tif", dir.path());
  const Rgba colour = pillowReads("assoc.tif", dir.path());

  // The alpha split takes 32-bit images only.
  const RunResult split = runImbrix({"-ftif", "-s", "la.tif", "c.tif", "a.tif"}, dir.path());
  EXPECT_EQ(split.exitCode, 0);
  EXPECT_EQ(split.out, "");
  ImagePtr alpha = loadBack(FIF_TIFF, dir.file("a.tif"));
  ASSERT_TRUE(alpha);
  Bytes alphas;
  for (const Bytes& pixel : grey) alphas.push_back(pixel[3]);
  EXPECT_EQ(pixelRows(alpha.get()), alphas);

  const RunResult tiles =
      runImbrix({"-ftif", "-t", "-w2", "-h2", "assoc.tif", "t", ".tif"}, dir.path());
  EXPECT_EQ(tiles.exitCode, 0);
  EXPECT_EQ(tiles.out, "");
  EXPECT_EQ(libraryReads(loadBack(FIF_TIFF, dir.file("t1.tif")).get()),
            (Rgba{colour[2], colour[3], colour[6], colour[7]}));

  // Page files are named at the depth of the page as read, 32 bits, and hold
  // the page as it is, which the tool reads back as that 32-bit image.
  // Pillow reads no 16-bit grey and alpha, in the page file as in the file.
  runChecked({"/usr/bin/tiffcp", "la.tif", "assoc.tif", "la16.tif", "pages.tif"}, dir.path());
  const RunResult pages = runImbrix({"-ftif", "-m", "pages.tif", "p", ".tif"}, dir.path());
  EXPECT_EQ(pages.exitCode, 0);
  EXPECT_EQ(pages.out, "");
  EXPECT_EQ(pillowReads("p0-4x2-32.tif", dir.path()), grey);
  EXPECT_EQ(pillowReads("p1-4x2-32.tif", dir.path()), colour);
  EXPECT_EQ(imbrixReads("p0-4x2-32.tif", dir.path()), grey);
  EXPECT_EQ(imbrixReads("p1-4x2-32.tif", dir.path()), colour);
  EXPECT_EQ(imbrixReads("p2-4x2-32.tif", dir.path()), grey);

  // A 16-bit page stays at 16 bits, its colours straight within rounding.
  runChecked({"/usr/bin/convert", "rgba.png", "-depth", "16", "-define", "tiff:alpha=associated",
              "assoc16.tif"},
             dir.path());
  const RunResult wide = runImbrix({"-ftif", "-m", "assoc16.tif", "w", ".tif"}, dir.path());
  EXPECT_EQ(wide.exitCode, 0);
  EXPECT_EQ(wide.out, "");
  const Rgba straight = pillowReads("rgba.png", dir.path());
  const Rgba page = imbrixReads("w0-4x2-64.tif", dir.path());
  ASSERT_EQ(page.size(), straight.size());
  for (size_t i = 0; i < page.size(); ++i) {
    if (straight[i][3] == 0) continue;
    for (size_t channel = 0; channel < 4; ++channel) {
      EXPECT_NEAR(page[i][channel], straight[i][channel], 1) << "pixel " << i;
    }
  }

  const RunResult append = runImbrix({"-ftif", "-a", "pages.tif", "la.tif"}, dir.path());
  EXPECT_EQ(append.exitCode, 0);
  EXPECT_EQ(append.out, "");
  EXPECT_EQ(pillowReads("pages.tif", dir.path(), 3), grey);
}

}  // namespace
}  // namespace imbrix::test
