// A TIFF's Orientation field goes with the image into the TIFF it is
// written to, the pixels as they are stored: a camera's portrait photo is
// shown upright by every viewer after -ctif and -a as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// The Orientation of each page of the TIFF as Pillow reads it, 1 when absent.
std::string orientations(const TempDir& dir, const std::string& name) {
  return runChecked({"/usr/bin/python3", "-c",
                     "import sys\nfrom PIL import Image\n"
                     "im = Image.open(sys.argv[1])\n"
                     "for page in range(im.n_frames):\n"
                     "    im.seek(page)\n"
                     "    print(im.tag_v2.get(274, 1))\n",
                     name},
                    dir.path());
}

void writePortrait(const TempDir& dir) {
  runPillow("im = Image.new('RGB', (5, 3))\n"
            "im.putdata([(x * 50, y * 80, 7) for y in range(3) for x in range(5)])\n"
            "im.save('portrait.tif', tiffinfo={274: 6})\n"
            "im.save('upright.tif')\n",
            dir.path());
}

TEST(TiffOrientation, ConversionKeepsTheFieldNotARotation) {
  const struct {
    const char* what;
    std::vector<std::string> made;  // how in.tif is made from portrait.tif
  } cases[] = {
      {"little-endian", {"/usr/bin/cp", "portrait.tif", "in.tif"}},
      {"big-endian", {"/usr/bin/tiffcp", "-B", "portrait.tif", "in.tif"}},
      {"BigTIFF", {"/usr/bin/tiffcp", "-8", "portrait.tif", "in.tif"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writePortrait(dir);
    runChecked(c.made, dir.path());
    const RunResult run = runImbrix({"-ftif", "-ctif", "in.tif", "out.tif"}, dir.path());
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(orientations(dir, "out.tif"), "6\n");
    EXPECT_EQ(pillowPixels(dir, {"out.tif"}), pillowPixels(dir, {"portrait.tif"}));
    const std::string info = runChecked({"/usr/bin/tiffinfo", "out.tif"}, dir.path());
    EXPECT_NE(info.find("Orientation: row 0 rhs, col 0 top"), std::string::npos) << info;
  }
}

TEST(TiffOrientation, AppendedPageKeepsItsOwnAndOthersStayUpright) {
  TempDir dir;
  writePortrait(dir);
  ASSERT_EQ(runImbrix({"-ftif", "-ctif", "upright.tif", "book.tif"}, dir.path()).exitCode, 0);
  ASSERT_EQ(runImbrix({"-ftif", "-a", "book.tif", "portrait.tif"}, dir.path()).exitCode, 0);
  EXPECT_EQ(orientations(dir, "book.tif"), "1\n6\n");
}

}  // namespace
}  // namespace imbrix::test
