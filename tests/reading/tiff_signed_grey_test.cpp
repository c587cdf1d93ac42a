// Signed 16-bit grey TIFFs, as GeoTIFF elevation bands store them: read as
// grey in every operation, the signed range shown as ImageMagick shows it
// (s + 32768) and taken at its high byte, as unsigned 16-bit grey is. The
// library read them as signed samples, which every operation that wants 8
// bits per channel refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// A gradient over the whole signed range, written by ImageMagick.
void writeSignedGrey(const TempDir& dir, const std::string& name) {
  runChecked({"/usr/bin/convert", "-size", "16x300", "gradient:", "-depth", "16", "-define",
              "quantum:format=signed", name},
             dir.path());
}

// The grey of each pixel, top row first, as ImageMagick reads the file at
// 16 bits, taken at its high byte in blue, green and red.
Bytes imageMagickGrey(const TempDir& dir, const std::string& name) {
  const std::string samples = runChecked(
      {"/usr/bin/convert", name, "-depth", "16", "-endian", "lsb", "gray:-"}, dir.path());
  Bytes grey;
  for (std::size_t at = 0; at + 1 < samples.size(); at += 2) {
    const auto high = static_cast<std::uint8_t>(samples[at + 1]);
    grey.insert(grey.end(), {high, high, high});
  }
  return grey;
}

Bytes pixelsOf(const TempDir& dir, FREE_IMAGE_FORMAT format, const std::string& name) {
  const ImagePtr image = loadBack(format, dir.file(name));
  EXPECT_TRUE(image) << name;
  if (!image) return {};
  EXPECT_EQ(FreeImage_GetBPP(image.get()), 24u) << name;
  return pixelRows(image.get());
}

void expectQuietRun(const TempDir& dir, const std::vector<std::string>& arguments) {
  const RunResult run = runImbrix(arguments, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
}

TEST(TiffSignedGrey, EveryOperationShowsTheGreyImageMagickShows) {
  TempDir dir;
  writeSignedGrey(dir, "height.tif");
  const Bytes expected = imageMagickGrey(dir, "height.tif");
  ASSERT_EQ(expected.size(), std::size_t{16} * 300 * 3);

  expectQuietRun(dir, {"-ftif", "-ctga", "height.tif", "height.tga"});
  EXPECT_EQ(pixelsOf(dir, FIF_TARGA, "height.tga"), expected);

  expectQuietRun(dir, {"-ftif", "-t", "-w16", "-h100", "height.tif", "t", ".tif"});
  const Bytes middle(expected.begin() + 16 * 100 * 3, expected.begin() + 16 * 200 * 3);
  EXPECT_EQ(pixelsOf(dir, FIF_TIFF, "t1.tif"), middle);

  // The page file is named for the 24-bit grey the page is read as, and
  // holds the page as stored, read back the same.
  expectQuietRun(dir, {"-ftif", "-m", "height.tif", "p", ".tif"});
  expectQuietRun(dir, {"-ftif", "-ctga", "p0-16x300-24.tif", "page.tga"});
  EXPECT_EQ(pixelsOf(dir, FIF_TARGA, "page.tga"), expected);
}

// On min-is-white ImageMagick inverts the bits as unsigned, against its own
// reading of min-is-black: no reading to follow, and the file stays refused.
TEST(TiffSignedGrey, MinIsWhiteStaysRefused) {
  TempDir dir;
  writeSignedGrey(dir, "in.tif");
  runChecked({"/usr/bin/tiffset", "-s", "262", "0", "in.tif"}, dir.path());
  const RunResult run = runImbrix({"-ftif", "-cpng", "in.tif", "out.png"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Error: Only 8, 24, or 32bpp images are supported\n");
}

}  // namespace
}  // namespace imbrix::test
