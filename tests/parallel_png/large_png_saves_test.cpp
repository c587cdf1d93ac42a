// Large PNG saves, deflated in bands, against the library's writer: the same
// chunks, rows and pixels as every reader sees them, in a file no larger and
// the same, byte for byte, on one core as on several.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parallel_png/png_chunks.h"
#include "reading/icc_profiles.h"
#include "support/images.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// Over the size from which a PNG is deflated in bands.
constexpr unsigned kWidth = 1500;
constexpr unsigned kHeight = 1000;
constexpr unsigned kNoiseSide = 1300;

RunResult runOnCores(const char* cores, const std::vector<std::string>& arguments,
                     const std::string& directory) {
  std::vector<std::string> argv = {"/usr/bin/taskset", "-c", cores, IMBRIX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runProgram(argv, directory);
}

// Noise, which deflates in bands of the smallest size, and gradients, which
// deflate so well that their bands grow.
void writePhotos(const TempDir& dir) {
  saveFixture(FIF_TARGA, noiseImage(kNoiseSide, 24).get(), dir.file("noise24.tga"));
  saveFixture(FIF_TARGA, makePatternImage(kWidth, kHeight, 24).get(), dir.file("photo24.tga"));
  ImagePtr photo32 = makePatternImage(kWidth, kHeight, 32, 5);
  saveFixture(FIF_TARGA, photo32.get(), dir.file("photo32.tga"));
  saveFixture(FIF_PNG, photo32.get(), dir.file("photo32.png"));
  runPillowWithProfile(
      "im = Image.open('photo24.tga')\n"
      "im.save('profiled.tif', icc_profile=srgb)\n"
      "im.save('refused.tif', icc_profile=b'not a profile at all')\n",
      dir.path());
}

std::string rawPixelsByLibvips(const TempDir& dir, const std::string& name) {
  runChecked({"/usr/bin/vips", "rawsave", name, name + ".raw"}, dir.path());
  return readFile(dir.file(name + ".raw"));
}

// What the library's writer makes of the job's input, loaded by the library:
// the colour file of -s drops the alpha, and a profile libpng refuses is left
// out, as the tool leaves it.
void saveByTheLibrary(const TempDir& dir, FREE_IMAGE_FORMAT format, const std::string& input,
                      bool colourOfSplit, const std::string& output) {
  ImagePtr image = loadBack(format, dir.file(input));
  ASSERT_TRUE(image);
  if (colourOfSplit) image.reset(FreeImage_ConvertTo24Bits(image.get()));
  const std::string path = dir.file(output);
  if (FreeImage_Save(FIF_PNG, image.get(), path.c_str(), 0)) return;
  FreeImage_DestroyICCProfile(image.get());
  saveFixture(FIF_PNG, image.get(), path);
}

TEST(LargePngSaves, SameFileAsTheLibrarysWriterButForTheImageDataChunks) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    FREE_IMAGE_FORMAT format;
    const char* input;
    bool colourOfSplit;
  } jobs[] = {
      {"24-bit conversion of noise", {"-ftga", "-cpng", "noise24.tga", "out.png"}, FIF_TARGA,
       "noise24.tga", false},
      {"24-bit conversion", {"-ftga", "-cpng", "photo24.tga", "out.png"}, FIF_TARGA, "photo24.tga",
       false},
      {"32-bit conversion", {"-ftga", "-cpng", "photo32.tga", "out.png"}, FIF_TARGA, "photo32.tga",
       false},
      {"colour file of -s", {"-fpng", "-s", "photo32.png", "out.png", "alpha.png"}, FIF_PNG,
       "photo32.png", true},
      {"sound profile", {"-ftif", "-cpng", "profiled.tif", "out.png"}, FIF_TIFF, "profiled.tif",
       false},
      {"profile libpng refuses", {"-ftif", "-cpng", "refused.tif", "out.png"}, FIF_TIFF,
       "refused.tif", false},
  };
  TempDir dir;
  writePhotos(dir);
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.what);
    saveByTheLibrary(dir, job.format, job.input, job.colourOfSplit, "library.png");
    const std::string library = readFile(dir.file("library.png"));
    const RunResult run = runImbrix(job.arguments, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::string file = readFile(dir.file("out.png"));

    const PngParts expected = pngParts(library);
    const PngParts parts = pngParts(file);
    EXPECT_EQ(parts.chunks, expected.chunks);
    EXPECT_EQ(parts.rows, expected.rows);
    // The library's writer makes chunks of 8 KiB, the bands one each.
    EXPECT_LT(parts.imageChunks, expected.imageChunks) << "not deflated in bands";
    EXPECT_LE(file.size(), library.size() + library.size() / 1000);
    EXPECT_NE(runChecked({"/usr/bin/pngcheck", "-v", "out.png"}, dir.path()).find("No errors"),
              std::string::npos);
    EXPECT_EQ(pillowPixels(dir, {"out.png"}), pillowPixels(dir, {"library.png"}));
    EXPECT_EQ(imageMagickPixels(dir, "out.png"), imageMagickPixels(dir, "library.png"));
    EXPECT_EQ(rawPixelsByLibvips(dir, "out.png"), rawPixelsByLibvips(dir, "library.png"));

    for (const char* cores : {"0", "0,1"}) {
      SCOPED_TRACE(std::string("on cores ") + cores);
      const RunResult confined = runOnCores(cores, job.arguments, dir.path());
      EXPECT_EQ(confined.exitCode, 0);
      EXPECT_EQ(confined.out, run.out);
      EXPECT_TRUE(readFile(dir.file("out.png")) == file) << "the bytes follow the cores";
    }
  }
  EXPECT_EQ(profileLength(dir, "out.png"), "0\n");  // the refused profile, as the library's writer leaves it
}

// An image that deflates to almost nothing makes bands too large to copy for
// the workers: they are deflated as the rows come, and the save takes the
// memory the library's writer takes, on every core as on one.
TEST(LargePngSaves, WellCompressedImagesTakeNoMoreMemoryOnEveryCore) {
  TempDir dir;
  ImagePtr flat = makeImage(4000, 4000, 8);
  saveFixture(FIF_TARGA, flat.get(), dir.file("flat.tga"));
  const std::vector<std::string> conversion = {"-ftga", "-cpng", "flat.tga", "out.png"};
  const RunResult alone = runOnCores("0", conversion, dir.path());
  ASSERT_EQ(alone.exitCode, 0);
  const std::string file = readFile(dir.file("out.png"));
  const RunResult banded = runImbrix(conversion, dir.path());
  ASSERT_EQ(banded.exitCode, 0);
  EXPECT_EQ(readFile(dir.file("out.png")), file);
  EXPECT_LT(banded.peakKilobytes, alone.peakKilobytes + 4 * 1024);
}

}  // namespace
}  // namespace imbrix::test
