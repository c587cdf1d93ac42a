// 32-bit images written to BMP with a V5 header that declares their alpha
// (BI_BITFIELDS with an alpha mask), so that Pillow, ImageMagick and
// GraphicsMagick all read the same RGBA, and the tool reads its own files
// back unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "image/formats/byte_source.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "writing/other_readers.h"

namespace imbrix::test {
namespace {

// The info header's size, compression and alpha mask.
struct Declared {
  std::uint32_t infoSize;
  std::uint32_t compression;
  std::uint32_t alphaMask;
};

Declared declaredIn(const std::string& file) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  return {littleEndian32(bytes + 14), littleEndian32(bytes + 30), littleEndian32(bytes + 66)};
}

TEST(BitmapAlpha, EveryReaderSeesTheAlphaTheFileDeclares) {
  const struct {
    const char* what;
    const char* alpha;  // a Python expression of x and y
  } cases[] = {
      {"alpha of every value, transparent pixels with colours", "(x * 37 + y * 11) % 256"},
      // An opaque 32-bit image stays a 32-bit file that declares its alpha.
      {"every alpha 255", "255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    runPillow(std::string("im = Image.new('RGBA', (7, 5))\n"
                          "im.putdata([((x * 40) % 256, (y * 60) % 256, (x * y * 9) % 256, ") +
                  c.alpha + ") for y in range(5) for x in range(7)])\n"
                  "im.save('in.png')\n",
              dir.path());
    const RunResult run = runImbrix({"-fpng", "-cbmp", "in.png", "out.bmp"}, dir.path());
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");

    const Declared declared = declaredIn(readFile(dir.file("out.bmp")));
    EXPECT_EQ(declared.infoSize, 124u);
    EXPECT_EQ(declared.compression, 3u);  // BI_BITFIELDS
    EXPECT_EQ(declared.alphaMask, 0xFF000000u);

    const std::string meant = pillowPixels(dir, {"in.png"}).at(0);
    EXPECT_EQ(pillowPixels(dir, {"out.bmp"}).at(0), meant);
    EXPECT_EQ(imageMagickOrientedPixels(dir, "out.bmp"), meant);
    EXPECT_EQ(graphicsMagickPixels(dir, "out.bmp"), meant);
    runPillow("assert Image.open('out.bmp').mode == 'RGBA'\n", dir.path());

    // The tool reads its own file back as it wrote it.
    ASSERT_EQ(runImbrix({"-fbmp", "-ctga", "out.bmp", "back.tga"}, dir.path()).exitCode, 0);
    EXPECT_EQ(pillowPixels(dir, {"back.tga"}).at(0), meant);
  }
}

// A 24-bit image keeps the 40-byte header the library writes.
TEST(BitmapAlpha, ColourWithoutAlphaKeepsTheBasicHeader) {
  TempDir dir;
  runPillow("Image.new('RGB', (5, 3), (1, 2, 3)).save('in.png')\n", dir.path());
  ASSERT_EQ(runImbrix({"-fpng", "-cbmp", "in.png", "out.bmp"}, dir.path()).exitCode, 0);
  const Declared declared = declaredIn(readFile(dir.file("out.bmp")));
  EXPECT_EQ(declared.infoSize, 40u);
  EXPECT_EQ(declared.compression, 0u);
}

}  // namespace
}  // namespace imbrix::test
