// 8-bit palette TIFFs whose colour map entries are no multiples of 257, as
// GraphicsMagick and netpbm write them: every operation shows each entry's
// high byte, as Pillow does.
#include <gtest/gtest.h>

#include <string>

#include "reading/tiff_sources.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// GraphicsMagick's quantised palettes and netpbm's palettes of maxvals
// other than 255 hold entries that are no multiple of 257: the library made
// 0xA222 161, Pillow shows its high byte, 162.
TEST(TiffPaletteEntries, PalettesShowTheHighByteOfEachColourMapEntry) {
  const struct {
    const char* what;
    const char* make;  // a shell command that writes in.tif from rgb.png
  } cases[] = {
      {"GraphicsMagick", "gm convert rgb.png -type palette in.tif"},
      {"netpbm", "pngtopam rgb.png | pnmquant 64 | pnmdepth 100 | pamtotiff > in.tif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeSources(dir);
    runChecked({"/bin/sh", "-c", std::string(c.make) + " 2>/dev/null"}, dir.path());
    const std::string expected = pillowPixels(dir, {"in.tif"}).at(0);

    const RunResult convert = runImbrix({"-ftif", "-cpng", "in.tif", "out.png"}, dir.path());
    EXPECT_EQ(convert.exitCode, 0);
    EXPECT_EQ(convert.out, "");
    EXPECT_EQ(bppOf(dir, FIF_PNG, "out.png"), 8u);
    EXPECT_EQ(pillowPixels(dir, {"out.png"}).at(0), expected);

    const RunResult pages = runImbrix({"-ftif", "-m", "in.tif", "p", ".tif"}, dir.path());
    EXPECT_EQ(pages.exitCode, 0);
    EXPECT_EQ(pages.out, "");
    EXPECT_EQ(pillowPixels(dir, {"p0-37x21-8.tif"}).at(0), expected);
  }
}

}  // namespace
}  // namespace imbrix::test
