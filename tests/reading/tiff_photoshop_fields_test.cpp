// TIFFs as Photoshop writes them, with its metadata fields, which the
// library's reader mishandles: every reader shows their pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/images.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "support/tiff_pages.h"

namespace imbrix::test {
namespace {

// A big-endian file's IPTC record made the library overrun its heap and
// crash; a little-endian one's made it read past the record.
TEST(TiffPhotoshopFields, ConvertShowsThePixelsPillowReads) {
  for (const bool bigEndian : {false, true}) {
    for (const char* target : {"png", "tif"}) {
      SCOPED_TRACE(std::string(bigEndian ? "big-endian to " : "little-endian to ") + target);
      TempDir dir;
      const Bytes file = tiffFile({photoshopRgbaTiffPage(13, 5, bigEndian)}, bigEndian);
      writeFile(dir.file("in.tif"), asText(file));
      const std::string out = std::string("out.") + target;

      const RunResult run =
          runImbrix({"-ftif", std::string("-c") + target, "in.tif", out}, dir.path());
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.out, "");
      const std::vector<std::string> pixels = pillowPixels(dir, {"in.tif", out});
      ASSERT_EQ(pixels.size(), 2u);
      EXPECT_EQ(pixels[1], pixels[0]);
    }
  }
}

// Each page of a split is handed to the library alone, and an append asks the
// library for the file's first page: both with the record left out.
TEST(TiffPhotoshopFields, PageSplitAndAppendReadEveryPage) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    TempDir dir;
    const Bytes file =
        tiffFile({photoshopRgbaTiffPage(13, 5, bigEndian), photoshopRgbaTiffPage(7, 3, bigEndian)},
                 bigEndian);
    writeFile(dir.file("in.tif"), asText(file));

    const RunResult split = runImbrix({"-ftif", "-m", "in.tif", "page", ".tif"}, dir.path());
    EXPECT_EQ(split.exitCode, 0);
    EXPECT_EQ(split.out, "");
    const std::vector<std::string> pages = pillowPagePixels(dir, "in.tif");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pillowPixels(dir, {"page0-13x5-32.tif", "page1-7x3-32.tif"}), pages);

    const RunResult append = runImbrix({"-ftif", "-a", "in.tif", "page1-7x3-32.tif"}, dir.path());
    EXPECT_EQ(append.exitCode, 0);
    EXPECT_EQ(append.out, "");
    const std::vector<std::string> grown = pillowPagePixels(dir, "in.tif");
    ASSERT_EQ(grown.size(), 3u);
    EXPECT_EQ(grown[2], pages[1]);
  }
}

}  // namespace
}  // namespace imbrix::test
