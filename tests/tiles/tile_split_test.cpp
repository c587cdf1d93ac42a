// -t as a user runs it: which files appear, under which names, holding which
// pixels, and what is printed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/format_names.h"
#include "support/images.h"
#include "support/png_file.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "tiles/sheets.h"

namespace imbrix::test {
namespace {

// Checks that `name` holds exactly cell (column, row) of `sheet`.
void expectTile(const TempDir& dir, FREE_IMAGE_FORMAT format, const std::string& name,
                FIBITMAP* sheet, unsigned tileWidth, unsigned tileHeight, CellPosition cell) {
  const ImagePtr tile = loadBack(format, dir.file(name));
  ASSERT_TRUE(tile) << name;
  EXPECT_EQ(FreeImage_GetWidth(tile.get()), tileWidth) << name;
  EXPECT_EQ(FreeImage_GetHeight(tile.get()), tileHeight) << name;
  EXPECT_EQ(FreeImage_GetBPP(tile.get()), FreeImage_GetBPP(sheet)) << name;
  EXPECT_EQ(pixelRows(tile.get()), rectangleRows(sheet, cell.column * tileWidth,
                                                 cell.row * tileHeight, tileWidth, tileHeight))
      << name;
}

TEST(TileSplit, ReadingOrderSkipsBlankCellsAndExcludesTheEdgeStrips) {
  TempDir dir;
  // 3 columns and 2 rows of 32 x 32, a 4-pixel strip at the right and a
  // 6-pixel strip at the bottom, both full of colour.
  const ImagePtr sheet = makePatternImage(100, 70, 24);
  clearRectangle(sheet.get(), 32, 0, 32, 32);  // cell (1, 0)
  clearRectangle(sheet.get(), 0, 32, 32, 32);  // cell (0, 1)
  saveFixture(FIF_TARGA, sheet.get(), dir.file("sheet.tga"));

  const RunResult run =
      runImbrix({"-ftga", "-t", "-w32", "-h32", "sheet.tga", "tile_", ".tga"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"sheet.tga", "tile_0.tga", "tile_1.tga",
                                                  "tile_2.tga", "tile_3.tga"}));
  const std::vector<CellPosition> order = {{0, 0}, {2, 0}, {1, 1}, {2, 1}};
  for (unsigned n = 0; n < order.size(); ++n) {
    expectTile(dir, FIF_TARGA, "tile_" + std::to_string(n) + ".tga", sheet.get(), 32, 32, order[n]);
  }
}

TEST(TileSplit, NumbersRunOnUnpaddedAndTheFormatIgnoresTheSuffix) {
  TempDir dir;
  const ImagePtr sheet = makePatternImage(12, 6, 32);  // 4 x 2 cells of 3 x 3
  clearRectangle(sheet.get(), 9, 0, 3, 3);             // a blank at the end of row 0
  saveFixture(FIF_TARGA, sheet.get(), dir.file("sheet.tga"));
  const ImagePtr wide = makePatternImage(22, 2, 32, 3);  // 11 cells of 2 x 2
  saveFixture(FIF_TARGA, wide.get(), dir.file("wide.tga"));

  const RunResult run =
      runImbrix({"-ftga", "-t", "-w3", "-h3", "sheet.tga", "", ".png"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<CellPosition> order = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}};
  for (unsigned n = 0; n < order.size(); ++n) {
    const std::string name = std::to_string(n) + ".png";
    expectTile(dir, FIF_TARGA, name, sheet.get(), 3, 3, order[n]);
    EXPECT_NE(readFile(dir.file(name)).substr(1, 3), "PNG") << name;
  }

  const RunResult wideRun =
      runImbrix({"-ftga", "-t", "-w2", "-h2", "wide.tga", "w", ""}, dir.path());
  EXPECT_EQ(wideRun.exitCode, 0);
  for (unsigned n = 0; n < 11; ++n) {
    expectTile(dir, FIF_TARGA, "w" + std::to_string(n), wide.get(), 2, 2, {n, 0});
  }
  EXPECT_EQ(dir.entries().count("w010"), 0u);
  EXPECT_EQ(dir.entries().size(), 2u + order.size() + 11u);
}

// A sheet of two cells side by side: the left one all zero bytes, the right one
// zero but for a single pixel that must make it count as taken.
struct BlankRuleCase {
  const char* what;
  FREE_IMAGE_FORMAT format;
  unsigned bpp;
  Bytes pixel;
};

TEST(TileSplit, BlankMeansAllPixelBytesZeroAtEveryDepth) {
  const BlankRuleCase cases[] = {
      {"8 bits, index 1 beside index 0 painted red", FIF_BMP, 8, {1}},
      {"24 bits, the faintest red beside black", FIF_TARGA, 24, {0, 0, 1}},
      {"32 bits, alpha 0 with colour beside all zero", FIF_PNG, 32, {9, 0, 0, 0}},
  };
  for (const BlankRuleCase& c : cases) {
    TempDir dir;
    const ImagePtr sheet = makeImage(8, 4, c.bpp);
    Bytes palette;
    for (unsigned i = 0; i < 256; ++i) {
      palette.insert(palette.end(), {std::uint8_t(i / 2), std::uint8_t(i * 3), std::uint8_t(~i)});
    }
    palette[0] = 0, palette[1] = 0, palette[2] = 255;  // index 0 is red
    if (c.bpp == 8) setPalette(sheet.get(), palette);
    setPixel(sheet.get(), 6, 2, c.pixel);
    saveFixture(c.format, sheet.get(), dir.file("sheet"));

    const RunResult run =
        runImbrix({formatOption(c.format), "-t", "-w4", "-h4", "sheet", "t", ""}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"sheet", "t0"})) << c.what;
    expectTile(dir, c.format, "t0", sheet.get(), 4, 4, {1, 0});
    if (c.bpp == 8) {
      const ImagePtr tile = loadBack(c.format, dir.file("t0"));
      EXPECT_EQ(paletteBytes(tile.get()), palette) << c.what;
    }
  }
}

TEST(TileSplit, NoCellOrOnlyBlankCellsWritesNothing) {
  struct Case {
    const char* what;
    unsigned width, height;
    bool blank;
  };
  const Case cases[] = {
      {"narrower than a tile", 31, 64, false},
      {"shorter than a tile", 64, 31, false},
      {"every cell blank", 64, 64, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const ImagePtr sheet =
        c.blank ? makeImage(c.width, c.height, 24) : makePatternImage(c.width, c.height, 24);
    saveFixture(FIF_PNG, sheet.get(), dir.file("sheet.png"));
    const RunResult run =
        runImbrix({"-fpng", "-t", "-w32", "-h32", "sheet.png", "t", ".png"}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(dir.entries(), std::set<std::string>{"sheet.png"}) << c.what;
  }
}

TEST(TileSplit, FailedSaveOfTheFifthTileKeepsTheFourBefore) {
  TempDir dir;
  const ImagePtr sheet = makePatternImage(6, 1, 32);  // six cells of 1 x 1
  saveFixture(FIF_PNG, sheet.get(), dir.file("sheet.png"));
  ASSERT_EQ(mkdir(dir.file("t4.png").c_str(), 0755), 0);  // no file can take its name

  const RunResult run =
      runImbrix({"-fpng", "-t", "-w1", "-h1", "sheet.png", "t", ".png"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out,
            "Error: FreeImage_Save: failed to open file t4.png\n"
            "Error: Failed to save t4.png\n");
  EXPECT_EQ(dir.entries(),
            (std::set<std::string>{"sheet.png", "t0.png", "t1.png", "t2.png", "t3.png", "t4.png"}));
  for (unsigned n = 0; n < 4; ++n) {
    expectTile(dir, FIF_PNG, "t" + std::to_string(n) + ".png", sheet.get(), 1, 1, {n, 0});
  }
}

// The cells are encoded on every core the run may use and written in order:
// the files, their bytes and what is printed are those of a run on one core,
// and a failed save ends the split at that tile with no later one written,
// though other cores had encoded them already.
TEST(TileSplit, EveryCoreWritesWhatOneCoreWritesAndStopsAtTheFirstFailure) {
  const ImagePtr sheet = makePatternImage(128, 128, 32);  // 4096 cells of 2 x 2
  for (unsigned cell = 0; cell < 4096; cell += 7) {
    clearRectangle(sheet.get(), cell % 64 * 2, cell / 64 * 2, 2, 2);
  }
  const std::vector<std::string> split = {"-fpng", "-t", "-w2", "-h2", "sheet.png", "t", ".png"};
  std::vector<std::string> onOneCore = {"taskset", "-c", "0", IMBRIX_BINARY};
  onOneCore.insert(onOneCore.end(), split.begin(), split.end());
  TempDir one;
  TempDir every;
  for (const TempDir* dir : {&one, &every}) saveFixture(FIF_PNG, sheet.get(), dir->file("sheet.png"));
  const RunResult oneRun = runProgram(onOneCore, one.path());
  const RunResult everyRun = runImbrix(split, every.path());
  ASSERT_EQ(oneRun.exitCode, 0) << oneRun.out << oneRun.err;
  ASSERT_EQ(everyRun.exitCode, 0) << everyRun.out;
  EXPECT_EQ(everyRun.out, "");
  ASSERT_EQ(every.entries(), one.entries());
  EXPECT_EQ(every.entries().size(), 1u + 4096u - 586u);
  for (const std::string& name : one.entries()) {
    EXPECT_EQ(readFile(every.file(name)), readFile(one.file(name))) << name;
  }

  TempDir failing;
  saveFixture(FIF_PNG, sheet.get(), failing.file("sheet.png"));
  ASSERT_EQ(mkdir(failing.file("t700.png").c_str(), 0755), 0);
  const RunResult failed = runImbrix(split, failing.path());
  EXPECT_EQ(failed.exitCode, 2);
  EXPECT_EQ(failed.out,
            "Error: FreeImage_Save: failed to open file t700.png\n"
            "Error: Failed to save t700.png\n");
  EXPECT_EQ(failing.entries().size(), 1u + 701u);
  EXPECT_EQ(failing.entries().count("t699.png"), 1u);
  EXPECT_EQ(failing.entries().count("t701.png"), 0u);
}

// A tile whose file cannot be written in full (a file-size limit stands for a
// disk that fills up) while later cells fit: a run on every core fails at the
// same tile as a run on one core, with the same output, the tiles before it
// written and none after, although a later tile that fails too was encoded
// first.
TEST(TileSplit, EveryCoreFailsAtTheFirstTileThatDoesNotFitAsOneCoreDoes) {
  const ImagePtr sheet = makeImage(256, 256, 32);  // 256 flat cells of 16 x 16
  for (unsigned y = 0; y < 256; ++y) {
    for (unsigned x = 0; x < 256; ++x) setPixel(sheet.get(), x, y, {1, 2, 3, 255});
  }
  const ImagePtr noise = noiseImage(16, 32);
  for (const unsigned cell : {200u, 90u}) {
    FreeImage_Paste(sheet.get(), noise.get(), static_cast<int>(cell % 16 * 16),
                    static_cast<int>(cell / 16 * 16), 256);
  }
  const std::vector<std::string> split = {"-fpng", "-t", "-w16", "-h16", "sheet.png", "t", ".png"};
  std::vector<std::string> onOneCore = {"taskset", "-c", "0", IMBRIX_BINARY};
  onOneCore.insert(onOneCore.end(), split.begin(), split.end());
  const RunLimits noisyTilesDoNotFit{600};
  TempDir one;
  TempDir every;
  for (const TempDir* dir : {&one, &every}) writeFile(dir->file("sheet.png"), rgbaPng(sheet.get()));
  const RunResult oneRun = runProgram(onOneCore, one.path(), noisyTilesDoNotFit);
  const RunResult everyRun = runImbrix(split, every.path(), noisyTilesDoNotFit);
  EXPECT_EQ(oneRun.exitCode, 2);
  EXPECT_EQ(everyRun.exitCode, 2);
  EXPECT_NE(oneRun.out.find("Error: Failed to save t90.png\n"), std::string::npos) << oneRun.out;
  EXPECT_EQ(everyRun.out, oneRun.out);
  ASSERT_EQ(every.entries(), one.entries());
  EXPECT_EQ(every.entries().size(), 1u + 90u);
  for (const std::string& name : one.entries()) {
    EXPECT_EQ(readFile(every.file(name)), readFile(one.file(name))) << name;
  }
}

// Opaque tiles of a 32-bit sheet are RGBA files, which the library's writer
// alone would store as RGB, and carry what it writes of the sheet's
// properties: resolution, background colour, comments.
TEST(TileSplit, OpaqueTilesOfAThirtyTwoBitSheetKeepItsAlphaAndProperties) {
  TempDir dir;
  runChecked({"/usr/bin/convert", "-size", "8x4", "gradient:#336699-#993366", "-alpha", "opaque",
              "-density", "96", "-units", "PixelsPerInch", "-background", "#102030", "-set",
              "comment", "sprites", "-define", "png:include-chunk=bKGD,pHYs,tEXt",
              "PNG32:sheet.png"},
             dir.path());
  const ImagePtr sheet = loadBack(FIF_PNG, dir.file("sheet.png"));
  ASSERT_TRUE(sheet);
  ASSERT_EQ(FreeImage_GetBPP(sheet.get()), 32u);

  const RunResult run =
      runImbrix({"-fpng", "-t", "-w4", "-h4", "sheet.png", "t", ".png"}, dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"sheet.png", "t0.png", "t1.png"}));
  for (unsigned n = 0; n < 2; ++n) {
    const std::string name = "t" + std::to_string(n) + ".png";
    const std::string file = readFile(dir.file(name));
    ASSERT_GT(file.size(), 26u);
    EXPECT_EQ(file[25], 6) << name << ": colour type RGBA";
    expectTile(dir, FIF_PNG, name, sheet.get(), 4, 4, {n, 0});
    const ImagePtr tile = loadBack(FIF_PNG, dir.file(name));
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(tile.get()), FreeImage_GetDotsPerMeterX(sheet.get()));
    RGBQUAD background{};
    ASSERT_TRUE(FreeImage_GetBackgroundColor(tile.get(), &background)) << name;
    EXPECT_EQ(background.rgbRed, 0x10);
    EXPECT_EQ(background.rgbBlue, 0x30);
    FITAG* comment = nullptr;
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_COMMENTS, tile.get(), "comment", &comment)) << name;
    EXPECT_STREQ(static_cast<const char*>(FreeImage_GetTagValue(comment)), "sprites");
  }
}

TEST(TileSplit, GridThatCannotBeLoaded) {
  TempDir dir;
  writeFile(dir.file("sheet.png"), "not an image");
  const RunResult run =
      runImbrix({"-fpng", "-t", "-w1", "-h1", "sheet.png", "t", ".png"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Error: Failed to load sheet.png\n");
  EXPECT_EQ(dir.entries(), std::set<std::string>{"sheet.png"});
}

}  // namespace
}  // namespace imbrix::test
