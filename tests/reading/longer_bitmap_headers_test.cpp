// Bitmaps whose info header is longer than the 40 bytes the library reads:
// ImageMagick's and GIMP's default BMP output (V5), V4 and the 52- and
// 56-byte variants. Each must load with the pixels Pillow reads from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "image/formats/byte_source.h"
#include "reading/bitmap_sheets.h"
#include "support/images.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

constexpr std::size_t kInfoSizeAt = 14;
constexpr std::size_t kHeightAt = 22;
constexpr std::size_t kBitCountAt = 28;
constexpr std::size_t kCompressionAt = 30;

std::uint32_t field32(const std::string& file, std::size_t at) {
  return littleEndian32(reinterpret_cast<const std::uint8_t*>(file.data()) + at);
}

void setField32(std::string& file, std::size_t at, std::uint32_t value) {
  putLittleEndian32(reinterpret_cast<std::uint8_t*>(&file[at]), value);
}

// The same bitmap with its info header cut to the first `size` bytes.
std::string withInfoSize(const std::string& file, std::uint32_t size) {
  const std::uint32_t cut = field32(file, kInfoSizeAt) - size;
  std::string shorter = file.substr(0, 14 + size) + file.substr(14 + size + cut);
  setField32(shorter, 2, field32(file, 2) - cut);
  setField32(shorter, 10, field32(file, 10) - cut);
  setField32(shorter, kInfoSizeAt, size);
  return shorter;
}

// The same uncompressed bitmap stored top row first, with a negative height.
std::string topDown(const std::string& file) {
  const std::uint32_t width = field32(file, 18);
  const std::uint32_t height = field32(file, kHeightAt);
  const std::uint32_t bits =
      littleEndian16(reinterpret_cast<const std::uint8_t*>(&file[kBitCountAt]));
  const std::size_t rowBytes = (std::size_t{width} * bits + 31) / 32 * 4;
  const std::size_t pixels = field32(file, 10);
  std::string flipped = file;
  for (std::size_t row = 0; row < height; ++row) {
    flipped.replace(pixels + row * rowBytes, rowBytes,
                    file.substr(pixels + (height - 1 - row) * rowBytes, rowBytes));
  }
  setField32(flipped, kHeightAt, static_cast<std::uint32_t>(-static_cast<std::int32_t>(height)));
  return flipped;
}

// A 16 x 8 image with alpha, of fewer colours than a palette holds, as src.png.
void writeSource(const TempDir& dir) {
  saveFixture(FIF_PNG, makePatternImage(16, 8, 32).get(), dir.file("src.png"));
}

std::function<std::string(const TempDir&)> byImageMagick(const std::vector<std::string>& options) {
  return [options](const TempDir& dir) {
    std::vector<std::string> argv = {"/usr/bin/convert", "src.png"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("made.bmp");
    runChecked(argv, dir.path());
    return readFile(dir.file("made.bmp"));
  };
}

struct LayoutCase {
  const char* what;
  std::function<std::string(const TempDir&)> make;
  std::uint32_t infoSize, bitCount, compression;  // as the fixture must declare them
};

TEST(LongerBitmapHeaders, ConvertWithThePixelsPillowReads) {
  const auto v5 = byImageMagick({});
  const auto v5Colour = byImageMagick({"-alpha", "off"});
  const auto v5With565 = byImageMagick({"-alpha", "off", "-define", "bmp:subtype=RGB565"});
  const auto v5With555 = byImageMagick({"-alpha", "off", "-define", "bmp:subtype=RGB555"});
  const auto v5Palette = byImageMagick({"-alpha", "off", "-type", "palette", "-compress", "none"});
  const auto v5With16Colours =
      byImageMagick({"-alpha", "off", "-colors", "16", "-type", "palette", "-compress", "none"});
  const auto cut = [](const std::function<std::string(const TempDir&)>& make, std::uint32_t size) {
    return [make, size](const TempDir& dir) { return withInfoSize(make(dir), size); };
  };
  const LayoutCase cases[] = {
      {"V5, 32-bit with alpha", v5, 124, 32, 3},
      {"V5, 24-bit", v5Colour, 124, 24, 0},
      {"V5, 16-bit 5-6-5", v5With565, 124, 16, 3},
      {"V5, 16-bit 5-5-5", v5With555, 124, 16, 3},
      {"V5, 8-bit palette", v5Palette, 124, 8, 0},
      {"V5, 4-bit palette", v5With16Colours, 124, 4, 0},
      {"V5, 32-bit top-down", [&](const TempDir& dir) { return topDown(v5(dir)); }, 124, 32, 3},
      {"V5, 8-bit top-down", [&](const TempDir& dir) { return topDown(v5Palette(dir)); }, 124, 8,
       0},
      {"V4, 32-bit with alpha", cut(v5, 108), 108, 32, 3},
      {"V4, 24-bit", cut(v5Colour, 108), 108, 24, 0},
      {"V4, 16-bit 5-6-5", cut(v5With565, 108), 108, 16, 3},
      {"V4, 16-bit 5-5-5", cut(v5With555, 108), 108, 16, 3},
      {"V4, 8-bit palette", cut(v5Palette, 108), 108, 8, 0},
      {"56 bytes, 32-bit with alpha", cut(v5, 56), 56, 32, 3},
      {"56 bytes, 16-bit 5-5-5", cut(v5With555, 56), 56, 16, 3},
      {"52 bytes, 16-bit 5-6-5", cut(v5With565, 52), 52, 16, 3},
      {"52 bytes, 4-bit palette", cut(v5With16Colours, 52), 52, 4, 0},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeSource(dir);
    const std::string bitmap = c.make(dir);
    ASSERT_EQ(field32(bitmap, kInfoSizeAt), c.infoSize);
    ASSERT_EQ(littleEndian16(reinterpret_cast<const std::uint8_t*>(&bitmap[kBitCountAt])),
              c.bitCount);
    ASSERT_EQ(field32(bitmap, kCompressionAt), c.compression);
    writeFile(dir.file("in.bmp"), bitmap);

    const RunResult run = runImbrix({"-fbmp", "-cpng", "in.bmp", "out.png"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"src.png", "made.bmp", "in.bmp", "out.png"}));
    // The fixtures made byte by byte hold the pixels of the file they were
    // made from; Pillow 9 reads neither a 52- nor a 56-byte header.
    const bool pillowReadsIt = c.infoSize >= 108;
    std::vector<std::string> read = {"made.bmp", "out.png"};
    if (pillowReadsIt) read.push_back("in.bmp");
    const std::vector<std::string> pixels = pillowPixels(dir, read);
    ASSERT_EQ(pixels.size(), read.size());
    EXPECT_EQ(pixels[1], pixels[0]);
    if (pillowReadsIt) {
      EXPECT_EQ(pixels[2], pixels[0]);
    }
    if (c.bitCount >= 24) {
      // Stored without loss: the pixels of the source, alpha made opaque
      // where the bitmap has none.
      ImagePtr out = loadBack(FIF_PNG, dir.file("out.png"));
      ASSERT_TRUE(out);
      ImagePtr source = makePatternImage(16, 8, 32);
      ImagePtr colour(FreeImage_ConvertTo24Bits(source.get()));
      EXPECT_EQ(pixelRows(out.get()), pixelRows(c.bitCount == 32 ? source.get() : colour.get()));
    }
  }
}

// Sheets and pictures with alpha come from the same tools.
TEST(LongerBitmapHeaders, SplitIntoTilesAndAlpha) {
  TempDir dir;
  writeSource(dir);
  writeFile(dir.file("sheet.bmp"), byImageMagick({})(dir));
  expectSplitsOfSheet(dir, makePatternImage(16, 8, 32).get());
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"src.png", "made.bmp", "sheet.bmp", "t0.bmp",
                                                  "t1.bmp", "c.bmp", "a.bmp"}));
}

// The checks made before a load judge these files as they judge the others.
TEST(LongerBitmapHeaders, DamagedOnesAreRefusedAsBefore) {
  TempDir dir;
  writeSource(dir);
  const std::string v5 = byImageMagick({})(dir);
  std::string huge = v5;
  setField32(huge, 18, 100000);
  setField32(huge, kHeightAt, 100000);
  std::string intoTheHeader = v5;
  setField32(intoTheHeader, 10, 100);
  const struct {
    const char* what;
    std::string bytes;
    const char* out;
  } cases[] = {
      {"pixels cut short", v5.substr(0, v5.size() - 1), "Error: Failed to load in.bmp\n"},
      {"declares more than the budget", huge, "Error: Image too large: in.bmp\n"},
      {"pixels said to start inside the header", intoTheHeader,
       "Error: Invalid file format\nError: Failed to load in.bmp\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir.file("in.bmp"), c.bytes);
    const RunResult run = runImbrix({"-fbmp", "-cpng", "in.bmp", "out.png"}, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"src.png", "made.bmp", "in.bmp"}));
  }
}

}  // namespace
}  // namespace imbrix::test
