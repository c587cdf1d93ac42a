// Pillow's TARGA grey with alpha, which FreeImage 3.18's reader misreads:
// every operation shows the pixels Pillow reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reading/targa_readings.h"
#include "support/images.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// 8 bits of grey, then 8 of alpha: what Pillow writes for an LA image.
// ImageMagick 6.9 misreads these as 16-bit colour.
TEST(TargaGreyWithAlpha, PillowsGreyWithAlphaReadAsPillowReadsIt) {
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

}  // namespace
}  // namespace imbrix::test
