// 8-bit images with a transparency table, saved as TIFF: the alpha sample
// is declared, so that the files open in other readers without a warning
// and read back the same.
#include <gtest/gtest.h>

#include <string>

#include "reading/tiff_alpha_pixels.h"
#include "support/images.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// What libtiff's own tool reports of the file, "Warning" lines included.
std::string tiffinfoOf(const std::string& path) {
  const RunResult info = runProgram({"/usr/bin/tiffinfo", path});
  EXPECT_EQ(info.exitCode, 0);
  return info.out + info.err;
}

// 8-bit images with a transparency table: the library's writer stored them
// with an alpha sample it did not declare, which libtiff warned about and
// Pillow refused.
TEST(TiffTransparencyWrites, OpenInOtherReadersAndReadBackTheSame) {
  const struct {
    const char* what;
    const char* make;  // writes in.png with Pillow
  } cases[] = {
      {"palette",
       "Image.open('rgba.png').convert('RGB').quantize(8).save('in.png', transparency=1)"},
      {"grey", "Image.open('la.png').convert('L').save('in.png', transparency=60)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeRgbaPng(dir.path());
    runPillow(c.make, dir.path());
    ImagePtr source = loadBack(FIF_PNG, dir.file("in.png"));
    ASSERT_TRUE(source);
    ASSERT_EQ(FreeImage_GetBPP(source.get()), 8u);
    const Rgba expected = pillowReads("in.png", dir.path());

    const RunResult convert = runImbrix({"-fpng", "-ctif", "in.png", "out.tif"}, dir.path());
    EXPECT_EQ(convert.exitCode, 0);
    EXPECT_EQ(convert.out, "");
    const std::string info = tiffinfoOf(dir.file("out.tif"));
    EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
    EXPECT_NE(info.find("Extra Samples: 1<unassoc-alpha>"), std::string::npos) << info;
    EXPECT_EQ(pillowReads("out.tif", dir.path()), expected);

    const RunResult back = runImbrix({"-ftif", "-cpng", "out.tif", "back.png"}, dir.path());
    EXPECT_EQ(back.exitCode, 0);
    ImagePtr reread = loadBack(FIF_PNG, dir.file("back.png"));
    ASSERT_TRUE(reread);
    ASSERT_EQ(FreeImage_GetBPP(reread.get()), 8u);
    EXPECT_EQ(pixelRows(reread.get()), pixelRows(source.get()));
    EXPECT_EQ(paletteBytes(reread.get()), paletteBytes(source.get()));
    EXPECT_EQ(libraryReads(reread.get()), expected);

    // The page files of -m and the page -a appends.
    const RunResult pages = runImbrix({"-ftif", "-m", "out.tif", "p", ".tif"}, dir.path());
    EXPECT_EQ(pages.exitCode, 0);
    EXPECT_EQ(pages.out, "");
    EXPECT_EQ(tiffinfoOf(dir.file("p0-4x2-8.tif")).find("Warning"), std::string::npos);
    EXPECT_EQ(pillowReads("p0-4x2-8.tif", dir.path()), expected);
    const RunResult append = runImbrix({"-ftif", "-a", "p0-4x2-8.tif", "out.tif"}, dir.path());
    EXPECT_EQ(append.exitCode, 0);
    EXPECT_EQ(append.out, "");
    EXPECT_EQ(tiffinfoOf(dir.file("p0-4x2-8.tif")).find("Warning"), std::string::npos);
    EXPECT_EQ(pillowReads("p0-4x2-8.tif", dir.path(), 1), expected);
  }
}

}  // namespace
}  // namespace imbrix::test
