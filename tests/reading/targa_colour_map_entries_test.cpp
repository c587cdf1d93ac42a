// netpbm's TARGA colour maps of 8-bit grey and 15-bit entries, which
// FreeImage 3.18's reader refuses or misreads: every operation shows the
// pixels ImageMagick reads.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "reading/targa_readings.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

void runShell(const std::string& command, const TempDir& dir) {
  runChecked({"/bin/sh", "-c", command}, dir.path());
}

// Grey entries of one byte are what netpbm writes for a grey image, entries
// of 15 bits what -cmap16 writes for a colour one. Pillow 9 misreads both.
TEST(TargaColourMapEntries, NetpbmColourMapsReadAsImageMagickReadsThem) {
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

}  // namespace
}  // namespace imbrix::test
