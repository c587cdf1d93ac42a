/*
 * Shared steps of the TIFF reading tests: writeSources draws the PNG sources with Pillow,
 * writeTiffFromSources writes in.tif from them with a shell command and returns Pillow's reading,
 * and the other helpers run the tool and check what it wrote. A test writes in.tif first, since
 * expectConvertedToPngAs reads it from the same directory.
 */
#include "reading/tiff_sources.h"

#include <gtest/gtest.h>

#include "support/images.h"
#include "support/pillow.h"
#include "support/run.h"

namespace imbrix::test {

void writeSources(const TempDir& dir) {
  // A fixed seed gives every run the same pixels, and alpha drawn from four values puts clear,
  // partial and opaque pixels in every source.
  runPillow(
      "import random\n"
      "random.seed(5)\n"
      "im = Image.new('RGBA', (37, 21))\n"
      "im.putdata([(random.randrange(256), random.randrange(256), random.randrange(256),\n"
      "             random.choice([0, 17, 128, 255])) for _ in range(37 * 21)])\n"
      "im.save('rgba.png')\n"
      "im.convert('RGB').save('rgb.png')\n"
      "im.convert('LA').save('la.png')\n"
      "im.convert('L').save('l.png')\n",
      dir.path());
}

std::string writeTiffFromSources(const TempDir& dir, const std::string& make) {
  writeSources(dir);
  // Run through sh so that `make` may be a pipeline, as the netpbm cases are.
  runChecked({"/bin/sh", "-c", make + " 2>/dev/null"}, dir.path());
  return pillowPixels(dir, {"in.tif"}).at(0);
}

std::string writeTiffBothReadAlike(const TempDir& dir, const std::string& make) {
  std::string expected = writeTiffFromSources(dir, make);
  // A mismatch is reported, and the test goes on with Pillow's reading.
  EXPECT_EQ(imageMagickPixels(dir, "in.tif"), expected);
  return expected;
}

void expectQuietRun(const TempDir& dir, const std::vector<std::string>& arguments) {
  const RunResult run = runImbrix(arguments, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
}

void expectConvertedToPngAs(const TempDir& dir, const std::string& expected, unsigned bpp) {
  expectQuietRun(dir, {"-ftif", "-cpng", "in.tif", "out.png"});
  EXPECT_EQ(bppOf(dir, FIF_PNG, "out.png"), bpp);
  EXPECT_EQ(pillowPixels(dir, {"out.png"}).at(0), expected);
}

unsigned bppOf(const TempDir& dir, FREE_IMAGE_FORMAT format, const std::string& name) {
  const ImagePtr image = loadBack(format, dir.file(name));
  // A load that fails gives 0, so a depth check fails instead of dereferencing null.
  return image ? FreeImage_GetBPP(image.get()) : 0;
}

}  // namespace imbrix::test
