// 8-bit palette TIFFs whose colour map entries are no multiples of 257, as
// GraphicsMagick and netpbm write them: every operation shows each entry's
// high byte, as Pillow does.
#include <gtest/gtest.h>

#include <string>

#include "reading/tiff_sources.h"
#include "support/pillow.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// GraphicsMagick's quantised palettes and netpbm's palettes of maxvals
// other than 255 hold entries that are no multiple of 257: the library made
// 0xA222 161, Pillow shows its high byte, 162.
TEST(TiffPaletteEntries, PalettesShowTheHighByteOfEachColourMapEntry) {
  const TiffMaker cases[] = {
      {"GraphicsMagick", "gm convert rgb.png -type palette in.tif"},
      {"netpbm", "pngtopam rgb.png | pnmquant 64 | pnmdepth 100 | pamtotiff > in.tif"},
  };
  for (const TiffMaker& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string expected = writeTiffFromSources(dir, c.make);
    expectConvertedToPngAs(dir, expected, 8);

    expectQuietRun(dir, {"-ftif", "-m", "in.tif", "p", ".tif"});
    EXPECT_EQ(pillowPixels(dir, {"p0-37x21-8.tif"}).at(0), expected);
  }
}

}  // namespace
}  // namespace imbrix::test
