// Large images the tool takes, and the first it refuses under a limit.
#include <gtest/gtest.h>

#include <cstring>

#include "cli/sanitizers.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// 16384 is 16 cells of kCell on each side, so fillCell's column and row run from 0 to 15.
constexpr unsigned kSide = 16384;  // 1 GiB at 32 bits, within the budget on any machine
constexpr unsigned kCell = 1024;

// FreeImage counts scan lines from the bottom, so kSide - 1 - y lets row 0 be the top band. The
// image must be 32-bit: column * kCell * 4 is the byte offset, 61,440 for column 15.
void fillCell(FIBITMAP* image, unsigned column, unsigned row, BYTE value) {
  for (unsigned y = row * kCell; y < (row + 1) * kCell; ++y) {
    BYTE* line = FreeImage_GetScanLine(image, static_cast<int>(kSide - 1 - y));
    std::memset(line + column * kCell * 4, value, kCell * 4);
  }
}

// Zeros compress at once at the fastest level; the default takes seconds here.
void saveQuickPng(FIBITMAP* image, const std::string& path) {
  // A failed ASSERT in a void helper ends only this helper; the calling test goes on to its next
  // step.
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, image, path.c_str(), PNG_Z_BEST_SPEED));
}

// FIF_LOAD_NOPIXELS reads the header alone, so checking a gigabyte output allocates no pixels. A
// file that fails to load gives {0, 0}, which then fails the comparison.
std::pair<unsigned, unsigned> declaredSize(FREE_IMAGE_FORMAT format, const std::string& path) {
  ImagePtr header(FreeImage_Load(format, path.c_str(), FIF_LOAD_NOPIXELS));
  if (!header) return {0, 0};
  return {FreeImage_GetWidth(header.get()), FreeImage_GetHeight(header.get())};
}

// The sheet goes on as an uncompressed TGA after the conversion, where a PNG
// encoder would spend most of the test's time on a gigabyte of zeros.
TEST(LargeImages, AGigabyteSheetConvertsSplitsAndTakesAnInsert) {
  TempDir dir;
  {
    // The block ends the sheet's lifetime before the tool runs, so the test does not hold a second
    // gigabyte alongside it.
    ImagePtr sheet = makeImage(kSide, kSide, 32);
    // Only the first cell and the last cell of the 16 by 16 grid are filled, each with its own
    // value.
    fillCell(sheet.get(), 0, 0, 0x40);
    fillCell(sheet.get(), 15, 15, 0x80);
    saveQuickPng(sheet.get(), dir.file("sheet.png"));
  }
  ImagePtr tile = makeImage(kCell, kCell, 32);
  // 1024 × 1024 × 4 = 4,194,304 bytes fill the whole tile.
  std::memset(FreeImage_GetBits(tile.get()), 0xC0, size_t{kCell} * kCell * 4);
  saveFixture(FIF_TARGA, tile.get(), dir.file("tile.tga"));

  const RunResult convert = runImbrix({"-fpng", "-ctga", "sheet.png", "sheet.tga"}, dir.path());
  EXPECT_EQ(convert.exitCode, 0) << convert.out;
  EXPECT_EQ(declaredSize(FIF_TARGA, dir.file("sheet.tga")), std::make_pair(kSide, kSide));

  const RunResult split =
      runImbrix({"-ftga", "-t", "-w1024", "-h1024", "sheet.tga", "t", ".tga"}, dir.path());
  EXPECT_EQ(split.exitCode, 0) << split.out;
  // The expected set holds two tiles, as many as the cells filled in the sheet.
  EXPECT_EQ(dir.entries(),
            (std::set<std::string>{"sheet.png", "sheet.tga", "t0.tga", "t1.tga", "tile.tga"}));

  const RunResult insert =
      runImbrix({"-ftga", "-i", "-w1024", "-h1024", "-c0", "sheet.tga", "tile.tga"}, dir.path());
  EXPECT_EQ(insert.exitCode, 0) << insert.out;
  // After the insert, the sheet still declares 16384 square.
  EXPECT_EQ(declaredSize(FIF_TARGA, dir.file("sheet.tga")), std::make_pair(kSide, kSide));
}

// Under 256 MiB of address space the budget is a twelfth of it, three
// images of 4 bytes a pixel: 22,369,621 pixels.
constexpr long kAddressSpace = 256L << 20;
constexpr unsigned kWithin = 4096;  // 16,777,216 pixels
constexpr unsigned kPast = 5000;    // 25,000,000 pixels

// Only the address-space limit is set. Every other field keeps RunLimits' defaults.
RunLimits underAddressSpaceLimit() {
  RunLimits limits;
  limits.addressSpaceBytes = kAddressSpace;
  return limits;
}

TEST(LargeImages, TheRefusalFollowsTheAddressSpaceLimit) {
  if (underAddressSanitizer()) GTEST_SKIP() << "its shadow memory needs the address space";
  TempDir dir;
  // 4096² = 16,777,216 pixels lies under 268,435,456 / 12 = 22,369,621, and 5000² = 25,000,000
  // lies over it.
  saveQuickPng(makeImage(kWithin, kWithin, 8).get(), dir.file("within.png"));
  saveQuickPng(makeImage(kPast, kPast, 8).get(), dir.file("past.png"));

  const RunResult within = runImbrix({"-fpng", "-ctga", "within.png", "within.tga"}, dir.path(),
                                     underAddressSpaceLimit());
  EXPECT_EQ(within.exitCode, 0) << within.out;
  EXPECT_EQ(declaredSize(FIF_TARGA, dir.file("within.tga")), std::make_pair(kWithin, kWithin));

  const RunResult past =
      runImbrix({"-fpng", "-ctga", "past.png", "past.tga"}, dir.path(), underAddressSpaceLimit());
  EXPECT_EQ(past.exitCode, 2);
  EXPECT_EQ(past.out, "Error: Image too large: past.png\n");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"past.png", "within.png", "within.tga"}));
  // The peak stays under 102,400 KiB and no past.tga is written. The refusal therefore comes
  // before the run holds an image of 25,000,000 pixels.
  EXPECT_LT(past.peakKilobytes, 100L * 1024);

  // Without the limit the same file converts, so the refusal comes from the limit and not from the
  // file.
  const RunResult unlimited = runImbrix({"-fpng", "-ctga", "past.png", "past.tga"}, dir.path());
  EXPECT_EQ(unlimited.exitCode, 0) << unlimited.out;
  EXPECT_EQ(declaredSize(FIF_TARGA, dir.file("past.tga")), std::make_pair(kPast, kPast));
}

TEST(LargeImages, AFullSheetDoesNotGrowPastTheBudget) {
  if (underAddressSanitizer()) GTEST_SKIP() << "its shadow memory needs the address space";
  TempDir dir;
  {
    ImagePtr sheet = makeImage(kWithin, kWithin, 8);
    std::memset(FreeImage_GetBits(sheet.get()), 1, size_t{kWithin} * kWithin);
    saveFixture(FIF_TARGA, sheet.get(), dir.file("full.tga"));
  }
  saveFixture(FIF_TARGA, makeImage(kWithin, kWithin, 8).get(), dir.file("tile.tga"));
  const std::string before = readFile(dir.file("full.tga"));
  // Every byte of the sheet is 1, so the insert must enlarge it. The limit refuses that, and
  // full.tga stays byte for byte as it was.
  const RunResult run = runImbrix({"-ftga", "-i", "-w4096", "-h4096", "-c0", "full.tga", "tile.tga"},
                                  dir.path(), underAddressSpaceLimit());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Error: Failed to enlarge tiled image\n");
  EXPECT_EQ(readFile(dir.file("full.tga")), before);
}

}  // namespace
}  // namespace imbrix::test
