// A PNG written from an image that is to be shown turned says so in an eXIf
// chunk ahead of its image data: a PNG's own chunk as it stood, or one
// holding a TIFF's Orientation. The pixels are not turned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parallel_png/png_chunks.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// The eXIf chunk's type and data, "" for none; fails the test unless it comes
// right after the header, ahead of every other chunk.
std::string exifChunk(const TempDir& dir, const std::string& name) {
  const std::vector<std::string> chunks = pngParts(readFile(dir.file(name))).chunks;
  std::string exif;
  for (size_t index = 0; index < chunks.size(); ++index) {
    if (chunks[index].compare(0, 4, "eXIf") != 0) continue;
    EXPECT_EQ(index, 1u) << name;
    exif = chunks[index];
  }
  return exif;
}

// The orientation as Pillow and libvips find it, "none" where neither does.
std::string orientationSeen(const TempDir& dir, const std::string& name) {
  const std::string pillow = runChecked(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).getexif().get(274, 'none'))",
       name},
      dir.path());
  const RunResult vips = runProgram({"/usr/bin/vipsheader", "-f", "orientation", name}, dir.path());
  EXPECT_EQ(vips.exitCode == 0 ? vips.out : "none\n", pillow) << name;
  return pillow;
}

// Photos to be shown turned, as a phone and a camera save them: a PNG with
// an eXIf chunk (orientation 6 and the camera's make), at 32 bits and at a
// size a PNG is deflated in bands from; a TIFF with Orientation 8; and one
// shown as stored. camera.png and phone.tif hold the same pixels as
// camera.tif and phone.png, for readers that turn a TIFF's pixels as its
// Orientation says (Pillow flips them).
void writeTurnedPhotos(const TempDir& dir) {
  runPillow(
      "exif = Image.Exif()\n"
      "exif[274] = 6\n"
      "exif[271] = 'Camera'\n"
      "im = Image.new('RGBA', (5, 3))\n"
      "im.putdata([(x * 50, y * 80, 7, 255 - x * 30) for y in range(3) for x in range(5)])\n"
      "im.save('phone.png', exif=exif)\n"
      "im.convert('RGB').save('camera.tif', tiffinfo={274: 8})\n"
      "im.convert('RGB').save('camera.png')\n"
      "im.save('phone.tif', tiffinfo={274: 6})\n"
      "im.convert('RGB').save('upright.tif')\n"
      "big = Image.frombytes('RGB', (1500, 1000), bytes(i * 7 % 251 for i in range(4500000)))\n"
      "big.save('large.png', exif=exif, compress_level=1)\n",
      dir.path());
}

TEST(PngOrientation, TurnedSourcesGiveAnExifChunk) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    const char* output;
    const char* source;  // whose pixels the output holds
    const char* orientation;
    const char* chunkOf;  // the file whose eXIf chunk the output holds byte for byte
  } cases[] = {
      {"a PNG's own", {"-fpng", "-cpng", "phone.png", "out.png"}, "out.png", "phone.png", "6\n",
       "phone.png"},
      {"a PNG's own, deflated in bands", {"-fpng", "-cpng", "large.png", "out.png"}, "out.png",
       "large.png", "6\n", "large.png"},
      {"a tile, its opaque alpha kept",
       {"-fpng", "-t", "-w1", "-h3", "phone.png", "tile_", ".png"}, "tile_0.png", nullptr, "6\n",
       "phone.png"},
      {"a TIFF's Orientation", {"-ftif", "-cpng", "camera.tif", "out.png"}, "out.png", "camera.png",
       "8\n", nullptr},
      {"a TIFF shown as stored", {"-ftif", "-cpng", "upright.tif", "out.png"}, "out.png",
       "upright.tif", "none\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeTurnedPhotos(dir);
    const RunResult run = runImbrix(c.arguments, dir.path());
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    const RunResult checked = runProgram({"/usr/bin/pngcheck", "-v", c.output}, dir.path());
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    EXPECT_EQ(orientationSeen(dir, c.output), c.orientation);
    const std::string exif = exifChunk(dir, c.output);
    EXPECT_EQ(exif.empty(), std::string(c.orientation) == "none\n");
    if (c.chunkOf != nullptr) {
      EXPECT_EQ(exif, exifChunk(dir, c.chunkOf));
    }
    if (c.source == nullptr) continue;
    EXPECT_EQ(pillowPixels(dir, {c.output}), pillowPixels(dir, {c.source}));
    EXPECT_EQ(imageMagickPixels(dir, c.output), imageMagickPixels(dir, c.source));
  }
}

// The orientation of a PNG's eXIf chunk goes into the TIFF it is written to.
TEST(PngOrientation, TiffFromATurnedPngHasItsOrientation) {
  TempDir dir;
  writeTurnedPhotos(dir);
  ASSERT_EQ(runImbrix({"-fpng", "-ctif", "phone.png", "out.tif"}, dir.path()).exitCode, 0);
  const std::string dump = runChecked({"/usr/bin/tiffdump", "out.tif"}, dir.path());
  EXPECT_NE(dump.find("Orientation (274) SHORT (3) 1<6>"), std::string::npos) << dump;
  EXPECT_EQ(pillowPixels(dir, {"out.tif"}), pillowPixels(dir, {"phone.tif"}));
  EXPECT_EQ(imageMagickPixels(dir, "out.tif"), imageMagickPixels(dir, "phone.png"));
}

}  // namespace
}  // namespace imbrix::test
