// The largest images the tool takes, and the first it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

constexpr unsigned kSide = 16384;  // 16384 x 16384 pixels: exactly the budget
constexpr unsigned kCell = 1024;

void fillCell(FIBITMAP* image, unsigned column, unsigned row, BYTE value) {
  for (unsigned y = row * kCell; y < (row + 1) * kCell; ++y) {
    BYTE* line = FreeImage_GetScanLine(image, static_cast<int>(kSide - 1 - y));
    std::memset(line + column * kCell * 4, value, kCell * 4);
  }
}

// Zeros compress at once at the fastest level; the default takes seconds here.
void saveQuickPng(FIBITMAP* image, const std::string& path) {
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, image, path.c_str(), PNG_Z_BEST_SPEED));
}

std::pair<unsigned, unsigned> declaredSize(FREE_IMAGE_FORMAT format, const std::string& path) {
  ImagePtr header(FreeImage_Load(format, path.c_str(), FIF_LOAD_NOPIXELS));
  if (!header) return {0, 0};
  return {FreeImage_GetWidth(header.get()), FreeImage_GetHeight(header.get())};
}

// The sheet goes on as an uncompressed TGA after the conversion, where a PNG
// encoder would spend most of the test's time on a gigabyte of zeros.
TEST(LargeImages, TheBudgetItselfConvertsSplitsAndTakesAnInsert) {
  TempDir dir;
  {
    ImagePtr sheet = makeImage(kSide, kSide, 32);
    fillCell(sheet.get(), 0, 0, 0x40);
    fillCell(sheet.get(), 15, 15, 0x80);
    saveQuickPng(sheet.get(), dir.file("sheet.png"));
  }
  ImagePtr tile = makeImage(kCell, kCell, 32);
  std::memset(FreeImage_GetBits(tile.get()), 0xC0, size_t{kCell} * kCell * 4);
  saveFixture(FIF_TARGA, tile.get(), dir.file("tile.tga"));

  const RunResult convert = runImbrix({"-fpng", "-ctga", "sheet.png", "sheet.tga"}, dir.path());
  EXPECT_EQ(convert.exitCode, 0) << convert.out;
  EXPECT_EQ(declaredSize(FIF_TARGA, dir.file("sheet.tga")), std::make_pair(kSide, kSide));

  const RunResult split =
      runImbrix({"-ftga", "-t", "-w1024", "-h1024", "sheet.tga", "t", ".tga"}, dir.path());
  EXPECT_EQ(split.exitCode, 0) << split.out;
  EXPECT_EQ(dir.entries(),
            (std::set<std::string>{"sheet.png", "sheet.tga", "t0.tga", "t1.tga", "tile.tga"}));

  const RunResult insert =
      runImbrix({"-ftga", "-i", "-w1024", "-h1024", "-c0", "sheet.tga", "tile.tga"}, dir.path());
  EXPECT_EQ(insert.exitCode, 0) << insert.out;
  EXPECT_EQ(declaredSize(FIF_TARGA, dir.file("sheet.tga")), std::make_pair(kSide, kSide));
}

TEST(LargeImages, OnePixelRowPastTheBudgetIsRefusedUnread) {
  TempDir dir;
  saveQuickPng(makeImage(kSide, kSide + 1, 8).get(), dir.file("tall.png"));
  const RunResult run = runImbrix({"-fpng", "-cbmp", "tall.png", "out.bmp"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Error: Image too large: tall.png\n");
  EXPECT_EQ(dir.entries(), std::set<std::string>{"tall.png"});
  EXPECT_LT(run.peakKilobytes, 100L * 1024);
}

TEST(LargeImages, AFullSheetAtTheBudgetDoesNotGrowPastIt) {
  TempDir dir;
  {
    ImagePtr sheet = makeImage(kSide, kSide, 8);
    std::memset(FreeImage_GetBits(sheet.get()), 1, size_t{kSide} * kSide);
    saveFixture(FIF_TARGA, sheet.get(), dir.file("full.tga"));
  }
  saveFixture(FIF_TARGA, makeImage(kSide, kSide, 8).get(), dir.file("tile.tga"));
  const std::string before = readFile(dir.file("full.tga"));
  const RunResult run =
      runImbrix({"-ftga", "-i", "-w16384", "-h16384", "-c0", "full.tga", "tile.tga"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Error: Failed to enlarge tiled image\n");
  EXPECT_EQ(readFile(dir.file("full.tga")), before);
}

}  // namespace
}  // namespace imbrix::test
