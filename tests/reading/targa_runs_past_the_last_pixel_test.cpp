// Run-length TARGA data that goes on past the last pixel, which FreeImage
// 3.18's reader crashed on or dropped: every operation shows the pixels
// ImageMagick reads.
#include <gtest/gtest.h>

#include <string>

#include "reading/targa_readings.h"
#include "support/byte_writer.h"
#include "support/run.h"
#include "support/targa_file.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// No writer is known to make these: a 13 x 2 image, its first row in one raw
// packet, its second in a raw packet of 6 pixels and one that holds `extra`
// pixels more than the 7 left, then `packetsAfter` runs of 128.
std::string overlongRunLength(unsigned bits, bool lastIsRun, unsigned extra,
                              unsigned packetsAfter) {
  const unsigned bytes = bits / 8;
  const unsigned last = 7 + extra;
  TargaFields fields;
  fields.type = 10;
  fields.width = 13;
  fields.height = 2;
  fields.bits = bits;
  fields.descriptor = bits == 32 ? 8 : 0;
  ByteWriter file;
  file.text(targaFileHeader(fields)).bytes({12});
  for (unsigned i = 0; i < 13 * bytes; ++i) file.bytes({(i * 53 + 7) & 0xFF});
  file.bytes({5});
  for (unsigned i = 0; i < 6 * bytes; ++i) file.bytes({(i * 29 + 3) & 0xFF});
  file.bytes({(lastIsRun ? 0x80u : 0u) | (last - 1)});
  for (unsigned i = 0; i < (lastIsRun ? 1 : last) * bytes; ++i) file.bytes({(i * 11 + 100) & 0xFF});
  for (unsigned i = 0; i < packetsAfter; ++i) file.bytes({0x80 | 127}).fill(bytes, 0x55);
  return file.str();
}

TEST(TargaRunsPastTheLastPixel, RunLengthDataPastTheLastPixelReadAsImageMagickReadsIt) {
  const struct {
    const char* what;  // and what FreeImage made of it
    std::string file;
  } cases[] = {
      {"16 bits, a run one pixel too long (the reader crashed)", overlongRunLength(16, true, 1, 0)},
      {"16 bits, a raw packet one pixel too long (the reader crashed)",
       overlongRunLength(16, false, 1, 0)},
      {"24 bits, a run of 128 (the packet was dropped)", overlongRunLength(24, true, 121, 0)},
      {"32 bits, a raw packet of 128 and packets after it (the packet was dropped)",
       overlongRunLength(32, false, 121, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file("in.tga"), c.file);
    magickReading(dir, "in.tga", "magick.png");
    expectConvertedAndTiledAs(dir, "magick.png", "-w13", "-h2");
  }
}

}  // namespace
}  // namespace imbrix::test
