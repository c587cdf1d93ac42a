// Icon entries written with the resolution fields of their bitmap header
// zero, as the format asks, whatever resolution the image came with.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "image/formats/byte_source.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// The resolution fields of each entry's bitmap header.
void expectZeroResolution(const TempDir& dir, const std::string& name) {
  SCOPED_TRACE(name);
  const std::string icon = readFile(dir.file(name));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(icon.data());
  const unsigned count = littleEndian16(bytes + 4);
  ASSERT_GT(count, 0u);
  for (unsigned entry = 0; entry < count; ++entry) {
    const std::uint32_t at = littleEndian32(bytes + 6 + entry * 16 + 12);
    ASSERT_LE(at + 40u, icon.size());
    EXPECT_EQ(littleEndian32(bytes + at), 40u);  // a bitmap, not a PNG
    EXPECT_EQ(littleEndian32(bytes + at + 24), 0u);
    EXPECT_EQ(littleEndian32(bytes + at + 28), 0u);
  }
  const RunResult listed = runProgram({"/usr/bin/icotool", "-l", name}, dir.path());
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_EQ(listed.err, "");
}

TEST(IconResolution, EntriesDeclareNone) {
  TempDir dir;
  // 300 dpi, which the PNG's pHYs chunk carries into the image.
  runPillow("im = Image.new('RGBA', (32, 32))\n"
            "im.putdata([(x * 8, y * 8, 9, 40 + x) for y in range(32) for x in range(32)])\n"
            "im.save('rgba.png', dpi=(300, 300))\n"
            "im.convert('RGB').quantize(16).save('palette.png', dpi=(300, 300))\n"
            "Image.new('RGBA', (32, 32)).save('blank.png', dpi=(300, 300))\n",
            dir.path());
  for (const char* source : {"rgba.png", "palette.png", "blank.png"}) {
    const std::string icon = std::string(source) + ".ico";
    ASSERT_EQ(runImbrix({"-fpng", "-cico", source, icon}, dir.path()).exitCode, 0);
    expectZeroResolution(dir, icon);
    EXPECT_EQ(pillowPixels(dir, {icon}), pillowPixels(dir, {source}));
  }
  // The tile goes into the blank sheet's one cell.
  ASSERT_EQ(runImbrix({"-fico", "-i", "-w32", "-h32", "-c1", "blank.png.ico", "rgba.png.ico"},
                      dir.path())
                .exitCode,
            0);
  expectZeroResolution(dir, "blank.png.ico");
  EXPECT_EQ(pillowPixels(dir, {"blank.png.ico"}), pillowPixels(dir, {"rgba.png"}));
}

}  // namespace
}  // namespace imbrix::test
