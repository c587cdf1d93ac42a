// Large PNG saves, deflated on every core, against the same run confined to
// one core, which keeps the library's writer: the same chunks, rows and
// pixels as every reader sees them, in a file no larger.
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

RunResult runOnOneCore(const std::vector<std::string>& arguments, const std::string& directory) {
  std::vector<std::string> argv = {"/usr/bin/taskset", "-c", "0", IMBRIX_BINARY};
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

TEST(LargePngSaves, SameFileAsTheLibrarysWriterButForTheImageDataChunks) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    const char* output;  // the file deflated in bands
  } jobs[] = {
      {"24-bit conversion of noise", {"-ftga", "-cpng", "noise24.tga", "out.png"}, "out.png"},
      {"24-bit conversion", {"-ftga", "-cpng", "photo24.tga", "out.png"}, "out.png"},
      {"32-bit conversion", {"-ftga", "-cpng", "photo32.tga", "out.png"}, "out.png"},
      {"colour file of -s", {"-fpng", "-s", "photo32.png", "out.png", "alpha.png"}, "out.png"},
      {"sound profile", {"-ftif", "-cpng", "profiled.tif", "out.png"}, "out.png"},
      {"profile libpng refuses", {"-ftif", "-cpng", "refused.tif", "out.png"}, "out.png"},
  };
  TempDir dir;
  writePhotos(dir);
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.what);
    const RunResult alone = runOnOneCore(job.arguments, dir.path());
    ASSERT_EQ(alone.exitCode, 0) << alone.out;
    const std::string library = readFile(dir.file(job.output));
    const RunResult banded = runImbrix(job.arguments, dir.path());
    EXPECT_EQ(banded.exitCode, 0);
    EXPECT_EQ(banded.out, alone.out);
    const std::string file = readFile(dir.file(job.output));
    writeFile(dir.file("library.png"), library);

    const PngParts expected = pngParts(library);
    const PngParts parts = pngParts(file);
    EXPECT_EQ(parts.chunks, expected.chunks);
    EXPECT_EQ(parts.rows, expected.rows);
    // The library's writer makes chunks of 8 KiB, the bands one each.
    EXPECT_LT(parts.imageChunks, expected.imageChunks) << "not deflated in bands";
    EXPECT_LE(file.size(), library.size() + library.size() / 1000);
    EXPECT_NE(runChecked({"/usr/bin/pngcheck", "-v", job.output}, dir.path()).find("No errors"),
              std::string::npos);
    EXPECT_EQ(pillowPixels(dir, {job.output}), pillowPixels(dir, {"library.png"}));
    EXPECT_EQ(imageMagickPixels(dir, job.output), imageMagickPixels(dir, "library.png"));
    EXPECT_EQ(rawPixelsByLibvips(dir, job.output), rawPixelsByLibvips(dir, "library.png"));
  }
  EXPECT_EQ(profileLength(dir, "out.png"), "0\n");  // the refused profile, as the library's writer leaves it
}

// Confined to one core, a run writes with the library's writer alone.
TEST(LargePngSaves, OneCoreKeepsTheLibrarysWriter) {
  TempDir dir;
  ImagePtr photo = makePatternImage(kWidth, kHeight, 24);
  saveFixture(FIF_TARGA, photo.get(), dir.file("photo.tga"));
  saveFixture(FIF_PNG, photo.get(), dir.file("library.png"));
  ASSERT_EQ(runOnOneCore({"-ftga", "-cpng", "photo.tga", "out.png"}, dir.path()).exitCode, 0);
  EXPECT_EQ(readFile(dir.file("out.png")), readFile(dir.file("library.png")));
}

}  // namespace
}  // namespace imbrix::test
