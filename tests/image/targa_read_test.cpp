// TARGA files as other software writes them, which FreeImage 3.18's reader
// refuses, misreads or crashes on: netpbm's colour maps of 8 and 15 bits,
// Pillow's grey with alpha and run-length data that goes on past the last
// pixel. Every operation shows the pixels ImageMagick (or, where its
// release misreads the file, Pillow) reads.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/images.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/targa_file.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

void runShell(const std::string& command, const TempDir& dir) {
  runChecked({"/bin/sh", "-c", command}, dir.path());
}

// ImageMagick's reading of `name`, written as a PNG for Pillow to compare;
// it keeps a bottom-up TARGA's rows as stored unless told to orient them.
void magickReading(const TempDir& dir, const std::string& name, const std::string& png) {
  runChecked({"/usr/bin/convert", name, "-auto-orient", png}, dir.path());
}

// -c to PNG and -t with one cell as large as the image: both show `expected`.
void expectConvertedAndTiledAs(const TempDir& dir, const std::string& expected,
                               const std::string& cellWidth = "-w16",
                               const std::string& cellHeight = "-h8") {
  const RunResult convert = runImbrix({"-ftga", "-cpng", "in.tga", "out.png"}, dir.path());
  EXPECT_EQ(convert.exitCode, 0);
  EXPECT_EQ(convert.out, "");
  const RunResult tiles =
      runImbrix({"-ftga", "-t", cellWidth, cellHeight, "in.tga", "tile_", ".tga"}, dir.path());
  EXPECT_EQ(tiles.exitCode, 0);
  EXPECT_EQ(tiles.out, "");
  const std::vector<std::string> pixels = pillowPixels(dir, {expected, "out.png", "tile_0.tga"});
  ASSERT_EQ(pixels.size(), 3u);
  EXPECT_EQ(pixels[1], pixels[0]);
  EXPECT_EQ(pixels[2], pixels[0]);
}

// Grey entries of one byte are what netpbm writes for a grey image, entries
// of 15 bits what -cmap16 writes for a colour one. Pillow 9 misreads both.
TEST(TargaFromOtherSoftware, NetpbmColourMapsReadAsImageMagickReadsThem) {
  const struct {
    const char* what;
    const char* netpbm;  // from pattern.png
    const char* options;
  } cases[] = {
      {"8-bit grey entries, run-length", "grey.pgm", "-cmap"},
      {"8-bit grey entries", "grey.pgm", "-cmap -norle"},
      {"15-bit entries, run-length", "colour.ppm", "-cmap16"},
      {"15-bit entries", "colour.ppm", "-cmap16 -norle"},
      {"24-bit entries, as before", "colour.ppm", "-cmap"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    saveFixture(FIF_PNG, makePatternImage(16, 8, 24).get(), dir.file("pattern.png"));
    runShell("convert pattern.png -colorspace gray grey.pgm && convert pattern.png colour.ppm",
             dir);
    runShell(std::string("pamtotga -quiet ") + c.options + " " + c.netpbm + " > in.tga", dir);
    magickReading(dir, "in.tga", "magick.png");
    expectConvertedAndTiledAs(dir, "magick.png");
    EXPECT_EQ(dir.entries(),
              (std::set<std::string>{"pattern.png", "grey.pgm", "colour.ppm", "in.tga",
                                     "magick.png", "out.png", "tile_0.tga"}));
  }
}

// 8 bits of grey, then 8 of alpha: what Pillow writes for an LA image.
// ImageMagick 6.9 misreads these as 16-bit colour.
TEST(TargaFromOtherSoftware, PillowsGreyWithAlphaReadAsPillowReadsIt) {
  const struct {
    const char* what;
    const char* saveOptions;
  } cases[] = {
      {"bottom row first", ""},
      {"top row first", "orientation=1"},
      {"run-length", "compression='tga_rle'"},
      {"run-length, top row first", "compression='tga_rle', orientation=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    saveFixture(FIF_PNG, makePatternImage(16, 8, 32).get(), dir.file("rgba.png"));
    // Runs as well as single pixels, and alpha from clear to opaque.
    runChecked({"/usr/bin/python3", "-c",
                std::string("from PIL import Image\n"
                            "im = Image.open('rgba.png').convert('LA')\n"
                            "for x in range(6): im.putpixel((x, 2), (90, 255))\n"
                            "im.putpixel((7, 7), (5, 0))\n"
                            "im.save('in.tga', ") +
                    c.saveOptions +
                    ")\n"
                    "im.convert('RGB').save('colour.png')\n"
                    "im.getchannel('A').save('alpha.png')\n"},
               dir.path());
    expectConvertedAndTiledAs(dir, "in.tga");
    const RunResult split =
        runImbrix({"-ftga", "-s", "in.tga", "colour.tga", "alpha.tga"}, dir.path());
    EXPECT_EQ(split.exitCode, 0);
    EXPECT_EQ(split.out, "");
    const std::vector<std::string> pixels =
        pillowPixels(dir, {"colour.png", "colour.tga", "alpha.png", "alpha.tga"});
    ASSERT_EQ(pixels.size(), 4u);
    EXPECT_EQ(pixels[1], pixels[0]);
    EXPECT_EQ(pixels[3], pixels[2]);
  }
}

// No writer is known to make these: a 13 x 2 image, its first row in one raw
// packet, its second in a raw packet of 6 pixels and one that holds `extra`
// pixels more than the 7 left, then `packetsAfter` runs of 128.
std::string overlongRunLength(unsigned bits, bool lastIsRun, unsigned extra,
                              unsigned packetsAfter) {
  const unsigned bytes = bits / 8;
  const unsigned last = 7 + extra;
  TargaFields fields;
  fields.type = 10;
  fields.width = 13;
  fields.height = 2;
  fields.bits = bits;
  fields.descriptor = bits == 32 ? 8 : 0;
  ByteWriter file;
  file.text(targaFileHeader(fields)).bytes({12});
  for (unsigned i = 0; i < 13 * bytes; ++i) file.bytes({(i * 53 + 7) & 0xFF});
  file.bytes({5});
  for (unsigned i = 0; i < 6 * bytes; ++i) file.bytes({(i * 29 + 3) & 0xFF});
  file.bytes({(lastIsRun ? 0x80u : 0u) | (last - 1)});
  for (unsigned i = 0; i < (lastIsRun ? 1 : last) * bytes; ++i) file.bytes({(i * 11 + 100) & 0xFF});
  for (unsigned i = 0; i < packetsAfter; ++i) file.bytes({0x80 | 127}).fill(bytes, 0x55);
  return file.str();
}

TEST(TargaFromOtherSoftware, RunLengthDataPastTheLastPixelReadAsImageMagickReadsIt) {
  const struct {
    const char* what;  // and what FreeImage made of it
    std::string file;
  } cases[] = {
      {"16 bits, a run one pixel too long (the reader crashed)", overlongRunLength(16, true, 1, 0)},
      {"16 bits, a raw packet one pixel too long (the reader crashed)",
       overlongRunLength(16, false, 1, 0)},
      {"24 bits, a run of 128 (the packet was dropped)", overlongRunLength(24, true, 121, 0)},
      {"32 bits, a raw packet of 128 and packets after it (the packet was dropped)",
       overlongRunLength(32, false, 121, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file("in.tga"), c.file);
    magickReading(dir, "in.tga", "magick.png");
    expectConvertedAndTiledAs(dir, "magick.png", "-w13", "-h2");
  }
}

}  // namespace
}  // namespace imbrix::test
