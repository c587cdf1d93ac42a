// PNG files with a gAMA chunk, as netpbm writes them for linear data, and an
// icon whose entry is such a PNG: every operation takes the samples the file
// stores, as Pillow reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// Writes the Pillow-made image `made` again as linear-`made` through netpbm,
// with gAMA 1.0: the samples stay as they are, the chunk says they are
// linear.
void writeLinearPng(const TempDir& dir, const std::string& made, bool withAlpha) {
  const std::string linear = "linear-" + made;
  runChecked({"/bin/sh", "-c",
              std::string("pngtopam ") + (withAlpha ? "-alphapam " : "") + made +
                  " | pamtopng -gamma 1.0 >" + linear + " && grep -q gAMA " + linear},
             dir.path());
}

// Dark and bright samples, where a gamma changes most, and alpha of every
// kind: colour and alpha in rgba.png, grey in grey.png, and the colour and
// the alpha of rgba.png apart in colour.png and alpha.png.
void writePixels(const TempDir& dir) {
  runChecked(
      {"/usr/bin/python3", "-c",
       "from PIL import Image\n"
       "im = Image.new('RGBA', (4, 2))\n"
       "im.putdata([(1, 2, 3, 255), (1, 1, 1, 0), (128, 64, 32, 128), (250, 200, 100, 1),\n"
       "            (0, 0, 0, 255), (255, 255, 255, 255), (10, 20, 30, 40), (90, 80, 70, 60)])\n"
       "im.save('rgba.png')\n"
       "im.convert('L').save('grey.png')\n"
       "im.convert('RGB').save('colour.png')\n"
       "im.getchannel('A').save('alpha.png')\n"},
      dir.path());
}

TEST(PngGamma, EveryOperationKeepsTheStoredSamples) {
  TempDir dir;
  writePixels(dir);
  writeLinearPng(dir, "rgba.png", true);
  for (const char* name : {"grey.png", "colour.png", "alpha.png"}) writeLinearPng(dir, name, false);
  runChecked({"/usr/bin/icotool", "-c", "-o", "linear.ico", "--raw=linear-rgba.png"}, dir.path());
  const std::vector<std::string> stored =
      pillowPixels(dir, {"rgba.png", "grey.png", "colour.png", "alpha.png"});

  const std::vector<std::vector<std::string>> runs = {
      {"-fpng", "-cpng", "linear-rgba.png", "rgba-out.png"},
      {"-fpng", "-cpng", "linear-grey.png", "grey-out.png"},
      {"-fpng", "-s", "linear-rgba.png", "colour-out.png", "alpha-out.png"},
      {"-fpng", "-j", "linear-colour.png", "linear-alpha.png", "joined-out.png"},
      {"-fpng", "-t", "-w4", "-h2", "linear-rgba.png", "tile", ".png"},
      {"-fico", "-cpng", "linear.ico", "icon-out.png"},
  };
  for (const std::vector<std::string>& run : runs) {
    const RunResult result = runImbrix(run, dir.path());
    EXPECT_EQ(result.exitCode, 0) << run[1];
    EXPECT_EQ(result.out, "") << run[1];
  }
  EXPECT_EQ(pillowPixels(dir, {"rgba-out.png", "grey-out.png", "colour-out.png", "alpha-out.png",
                               "joined-out.png", "tile0.png", "icon-out.png"}),
            (std::vector<std::string>{stored[0], stored[1], stored[2], stored[3], stored[0],
                                      stored[0], stored[0]}));
}

}  // namespace
}  // namespace imbrix::test
