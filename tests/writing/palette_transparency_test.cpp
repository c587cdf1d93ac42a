// Palette images with transparent entries written to BMP and TARGA, which
// hold no palette transparency that readers read, and with partly
// transparent ones to icons, whose mask only hides or shows: written as the
// 32-bit image they show. Opaque palettes keep their palette.
#include <gtest/gtest.h>

#include <string>

#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "writing/other_readers.h"

namespace imbrix::test {
namespace {

// A 16 x 16 palette PNG of eight colours, as Pillow writes it; `transparency`
// is its tRNS entries (a Python bytes literal), or None.
void writePalettePng(const TempDir& dir, const std::string& transparency) {
  runPillow("im = Image.new('P', (16, 16))\n"
            "im.putpalette([v for i in range(8) for v in (i * 30, 255 - i * 30, i * 7)])\n"
            "im.putdata([(x + y * 3) % 8 for y in range(16) for x in range(16)])\n"
            "t = " + transparency + "\n"
            "im.save('in.png', **({} if t is None else {'transparency': t}))\n",
            dir.path());
}

struct Target {
  const char* format;
  const char* extension;
};
const Target kTargets[] = {{"-cbmp", "bmp"}, {"-ctga", "tga"}};

// How Pillow reads the file: "P" for a palette image, "RGBA" for 32 bits.
std::string pillowMode(const TempDir& dir, const std::string& name) {
  return runChecked({"/usr/bin/python3", "-c",
                     "import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).mode)", name},
                    dir.path());
}

TEST(PaletteTransparency, WrittenAsTheThirtyTwoBitImageItShows) {
  for (const Target& target : {kTargets[0], kTargets[1], Target{"-cico", "ico"}}) {
    SCOPED_TRACE(target.extension);
    TempDir dir;
    writePalettePng(dir, "b'\\x00\\x80\\xff\\x40'");
    const std::string out = std::string("out.") + target.extension;
    const RunResult run = runImbrix({"-fpng", target.format, "in.png", out}, dir.path());
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");

    const std::string meant = pillowPixels(dir, {"in.png"}).at(0);
    EXPECT_EQ(pillowPixels(dir, {out}).at(0), meant);
    EXPECT_EQ(imageMagickOrientedPixels(dir, out), meant);
    // GraphicsMagick takes a 32-bit icon entry's transparency from its mask
    // alone, in ImageMagick's icons as well.
    if (std::string(target.extension) != "ico") {
      EXPECT_EQ(graphicsMagickPixels(dir, out), meant);
    }
    EXPECT_EQ(pillowMode(dir, out), "RGBA\n");
  }
}

TEST(PaletteTransparency, OpaquePalettesKeepTheirPalette) {
  // No tRNS, and one whose every entry is opaque.
  for (const char* transparency : {"None", "b'\\xff\\xff'"}) {
    for (const auto& target : kTargets) {
      SCOPED_TRACE(std::string(target.extension) + ", transparency " + transparency);
      TempDir dir;
      writePalettePng(dir, transparency);
      const std::string out = std::string("out.") + target.extension;
      ASSERT_EQ(runImbrix({"-fpng", target.format, "in.png", out}, dir.path()).exitCode, 0);
      EXPECT_EQ(pillowPixels(dir, {out}).at(0), pillowPixels(dir, {"in.png"}).at(0));
      EXPECT_EQ(pillowMode(dir, out), "P\n");
    }
  }
}

}  // namespace
}  // namespace imbrix::test
