// -i as a user runs it, one run per tile: where each tile lands, how the sheet
// grows, and that a failed run leaves the sheet exactly as it was.
#include <gtest/gtest.h>

#include <vector>

#include "support/format_names.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "tiles/sheets.h"

namespace imbrix::test {
namespace {

// Cell size for every case of the first test; cell positions become pixels by multiplying by it.
constexpr unsigned kTile = 32;

struct Step {
  unsigned width, height;  // the sheet after the run
  CellPosition cell;       // where the run's tile lands
  bool zeroTile = false;   // a tile whose bytes are all zero
};

// A sheet fixture and the runs made on it, in order. The blanks are 32 x 32 cells zeroed before
// the sheet is saved, and each step starts from the file the previous step left.
struct InsertCase {
  const char* what;
  FREE_IMAGE_FORMAT format;
  unsigned bpp;
  unsigned width, height;  // the sheet before the first run, colour everywhere
  std::vector<CellPosition> blanks;
  int maxColumns;
  std::vector<Step> steps;
};

// Runs -i in dir with the format option, the two size options, -c and the fixed names sheet and
// tile. sizes must hold exactly one space, which splits it into the width and height options.
RunResult runInsert(const TempDir& dir, FREE_IMAGE_FORMAT format, int maxColumns,
                    const std::string& sizes = "-w32 -h32") {
  const std::string::size_type space = sizes.find(' ');
  return runImbrix({formatOption(format), "-i", sizes.substr(0, space), sizes.substr(space + 1),
                    "-c" + std::to_string(maxColumns), "sheet", "tile"},
                   dir.path());
}

// Each run's expectation is built pixel by pixel: a zeroed canvas of the size
// the table gives, the sheet as it stood at its top-left, the tile at its cell.
TEST(TileInsert, PlacesEachTileAndGrowsTheSheetRunByRun) {
  // clang-format off
  const InsertCase cases[] = {
      {"-c3, six runs from one full cell", FIF_PNG, 32, 32, 32, {}, 3,
       {{64, 32, {1, 0}}, {96, 32, {2, 0}}, {96, 64, {0, 1}},
        {96, 64, {1, 1}}, {96, 64, {2, 1}}, {96, 96, {0, 2}}}},
      {"-c0 keeps to one row", FIF_PNG, 32, 32, 32, {}, 0,
       {{64, 32, {1, 0}}, {96, 32, {2, 0}}, {128, 32, {3, 0}}, {160, 32, {4, 0}}}},
      {"-c1 grows by rows", FIF_TARGA, 24, 32, 32, {}, 1,
       {{32, 64, {0, 1}}, {32, 96, {0, 2}}}},
      {"-c1 on a sheet already four columns wide", FIF_PNG, 32, 128, 32, {}, 1,
       {{128, 64, {0, 1}}, {128, 64, {1, 1}}}},
      {"a new column's upper cells stay blank", FIF_PNG, 32, 32, 64, {}, 0,
       {{64, 64, {1, 1}}, {96, 64, {2, 1}}}},
      {"first blank wins", FIF_PNG, 32, 128, 32, {{1, 0}, {3, 0}}, 0,
       {{128, 32, {1, 0}}}},
      {"a limit below the width still finds a blank beyond it", FIF_PNG, 32, 128, 32, {{3, 0}}, 2,
       {{128, 32, {3, 0}}}},
      {"blanks above the bottom row are never used", FIF_PNG, 32, 64, 64, {{0, 0}}, 2,
       {{64, 96, {0, 2}}}},
      {"an all-zero tile leaves its cell blank for the next run", FIF_PNG, 32, 64, 32, {{1, 0}}, 0,
       {{64, 32, {1, 0}, true}, {64, 32, {1, 0}}, {96, 32, {2, 0}}}},
      {"100 x 64 with -c0 grows over the right strip", FIF_TARGA, 24, 100, 64, {}, 0,
       {{128, 64, {3, 1}}}},
      {"96 x 70 fills a blank in place, strip kept", FIF_PNG, 32, 96, 70, {{1, 1}}, 3,
       {{96, 70, {1, 1}}}},
      {"96 x 70 grows by a row over the bottom strip", FIF_PNG, 32, 96, 70, {}, 3,
       {{96, 96, {0, 2}}}},
      {"a sheet narrower than a tile grows to one column", FIF_TARGA, 24, 20, 64, {}, 0,
       {{32, 64, {0, 1}}, {64, 64, {1, 1}}}},
  };
  // clang-format on
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The fixture and the first expectation are the same image, so any later mismatch comes from
    // the run. In the 100 x 64 case under -c0, three columns fill the sheet, so it grows to 128
    // wide and the tile lands at (3, 1), over the old 4-pixel strip. With an all-zero tile the
    // cell stays blank, so the next run lands there again.
    ImagePtr expected = makePatternImage(c.width, c.height, c.bpp);
    for (const CellPosition& blank : c.blanks) {
      clearRectangle(expected.get(), blank.column * kTile, blank.row * kTile, kTile, kTile);
    }
    saveFixture(c.format, expected.get(), dir.file("sheet"));

    for (unsigned run = 0; run < c.steps.size(); ++run) {
      const Step& step = c.steps[run];
      const ImagePtr tile = step.zeroTile ? makeImage(kTile, kTile, c.bpp)
                                          : makePatternImage(kTile, kTile, c.bpp, 10 + run);
      saveFixture(c.format, tile.get(), dir.file("tile"));
      const RunResult result = runInsert(dir, c.format, c.maxColumns);
      // ASSERT rather than EXPECT, because later runs build on the sheet this run leaves and are
      // skipped once one run fails.
      ASSERT_EQ(result.exitCode, 0) << "run " << run + 1 << ": " << result.out;
      EXPECT_EQ(result.out, "");
      // Afterwards only the two inputs remain, so the run left no other file in the directory.
      EXPECT_EQ(dir.entries(), (std::set<std::string>{"sheet", "tile"}));

      ImagePtr grown = makeImage(step.width, step.height, c.bpp);
      // The previous expectation goes at the top-left unchanged, any grown area stays zero, and
      // the tile is then drawn over its cell. In the -c3 case's third run, a 96 x 32 sheet sits on
      // a 96 x 64 canvas with the tile at (0, 32).
      drawImage(grown.get(), expected.get(), 0, 0);
      drawImage(grown.get(), tile.get(), step.cell.column * kTile, step.cell.row * kTile);
      expected = std::move(grown);

      const ImagePtr sheet = loadBack(c.format, dir.file("sheet"));
      ASSERT_TRUE(sheet);
      EXPECT_EQ(FreeImage_GetWidth(sheet.get()), step.width) << "run " << run + 1;
      EXPECT_EQ(FreeImage_GetHeight(sheet.get()), step.height) << "run " << run + 1;
      // The depth must survive growth: the 24-bit TARGA cases stay at 24 bits and the PNG cases at
      // 32.
      EXPECT_EQ(FreeImage_GetBPP(sheet.get()), c.bpp) << "run " << run + 1;
      ASSERT_EQ(pixelRows(sheet.get()), pixelRows(expected.get())) << "run " << run + 1;
    }
  }
}

// The two 256-entry palettes differ, so the result shows which one was kept. The tile's raw
// indices must appear under the sheet's palette, both when the tile widens a one-cell sheet from 8
// to 16 pixels and when it fills the blank second cell of a two-cell sheet.
TEST(TileInsert, EightBitTileIndicesShowInTheSheetsPaletteWhichItKeeps) {
  Bytes sheetPalette, tilePalette;
  for (unsigned i = 0; i < 256; ++i) {
    sheetPalette.insert(sheetPalette.end(), {std::uint8_t(i), std::uint8_t(i * 5), 40});
    tilePalette.insert(tilePalette.end(), {7, std::uint8_t(255 - i), std::uint8_t(i * 3)});
  }
  struct Case {
    const char* what;
    unsigned columns;  // of the sheet; its last cell blank when it has two
    unsigned widthAfter;
  };
  for (const Case& c : {Case{"when the sheet grows", 1, 16}, Case{"filling a blank", 2, 16}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const ImagePtr sheet = makePatternImage(8 * c.columns, 8, 8);
    // Index 0 throughout the right cell makes it the blank the run must fill, so the width stays
    // at 16.
    if (c.columns == 2) clearRectangle(sheet.get(), 8, 0, 8, 8);
    setPalette(sheet.get(), sheetPalette);
    saveFixture(FIF_BMP, sheet.get(), dir.file("sheet"));
    const ImagePtr tile = makePatternImage(8, 8, 8, 4);
    setPalette(tile.get(), tilePalette);
    saveFixture(FIF_BMP, tile.get(), dir.file("tile"));

    // -c0 with 8 x 8 cells, so the one-cell sheet grows by a column to 16 pixels.
    const RunResult run = runInsert(dir, FIF_BMP, 0, "-w8 -h8");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const ImagePtr result = loadBack(FIF_BMP, dir.file("sheet"));
    ASSERT_TRUE(result);
    ASSERT_EQ(FreeImage_GetBPP(result.get()), 8u);
    EXPECT_EQ(FreeImage_GetWidth(result.get()), c.widthAfter);
    EXPECT_EQ(paletteBytes(result.get()), sheetPalette);
    // The sheet's own cell keeps its indices, and the new cell holds the tile's indices byte for
    // byte.
    EXPECT_EQ(rectangleRows(result.get(), 0, 0, 8, 8), rectangleRows(sheet.get(), 0, 0, 8, 8));
    EXPECT_EQ(rectangleRows(result.get(), 8, 0, 8, 8), pixelRows(tile.get()));
  }
}

struct Picture {
  unsigned width, height, bpp;  // bpp 0: no such file
};

// A failing -i run: the fixtures to write, the size options, the limit and the exact output
// expected.
struct FailureCase {
  const char* what;
  FREE_IMAGE_FORMAT format;
  Picture sheet;
  Picture tile;
  std::string sizes;
  int maxColumns;
  std::string out;
};

// Under -c3, a full 100 x 64 sheet grows by a row to a 96 x 96 canvas, narrower than the sheet.
// Under -c0, a 96 x 70 sheet grows by a column to 128 x 64, shorter than the sheet. Both fail to
// enlarge. A 128 x 128 icon grown by a column would be 256 x 128, which the save refuses.
TEST(TileInsert, EveryFailureLeavesTheSheetByteIdentical) {
  const std::string enlarge = "Error: Failed to enlarge tiled image\n";
  const std::string sizeMismatch =
      "Error: Single tile image size does not match -w and -h parameters\n";
  // clang-format off
  const FailureCase cases[] = {
      {"no sheet", FIF_PNG, {0, 0, 0}, {32, 32, 32}, "-w32 -h32", 0,
       "Error: FreeImage_Load: failed to open file sheet\nError: Failed to load sheet\n"},
      {"no tile", FIF_PNG, {64, 32, 32}, {0, 0, 0}, "-w32 -h32", 0,
       "Error: FreeImage_Load: failed to open file tile\nError: Failed to load tile\n"},
      {"a tile that would cover two cells", FIF_PNG, {64, 32, 32}, {32, 32, 32}, "-w32 -h16", 0,
       sizeMismatch},
      {"a tile one pixel too wide", FIF_PNG, {64, 32, 32}, {33, 32, 32}, "-w32 -h32", 0,
       sizeMismatch},
      {"a 32-bit tile for a 24-bit sheet", FIF_PNG, {64, 32, 24}, {32, 32, 32}, "-w32 -h32", 0,
       "Error: Image BPPs do not match\n"},
      {"a sheet shorter than a tile", FIF_PNG, {64, 16, 32}, {32, 32, 32}, "-w32 -h32", 0,
       "Error: Failed to create tile\n"},
      {"a sheet narrower and shorter than a tile", FIF_PNG, {16, 16, 32}, {32, 32, 32},
       "-w32 -h32", 0, enlarge},
      {"100 x 64 growing by a row to 96 pixels wide", FIF_PNG, {100, 64, 32}, {32, 32, 32},
       "-w32 -h32", 3, enlarge},
      {"96 x 70 growing by a column to 64 pixels high", FIF_PNG, {96, 70, 32}, {32, 32, 32},
       "-w32 -h32", 0, enlarge},
      {"an icon sheet grown past what icons hold", FIF_ICO, {128, 128, 32}, {128, 128, 32},
       "-w128 -h128", 0,
       "Error: Unsupported icon size: width x height = 256 x 128\nError: Failed to save sheet\n"},
  };
  // clang-format on
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // bpp 0 leaves the file out, so the load error for that file is what gets printed.
    if (c.sheet.bpp != 0) {
      const ImagePtr sheet = makePatternImage(c.sheet.width, c.sheet.height, c.sheet.bpp);
      saveFixture(c.format, sheet.get(), dir.file("sheet"));
    }
    if (c.tile.bpp != 0) {
      const ImagePtr tile = makePatternImage(c.tile.width, c.tile.height, c.tile.bpp, 2);
      saveFixture(c.format, tile.get(), dir.file("tile"));
    }
    const std::set<std::string> before = dir.entries();
    // The sheet's bytes before the run are compared afterwards, so even a rewrite with identical
    // pixels would fail the case.
    const std::string sheetBytes = c.sheet.bpp != 0 ? readFile(dir.file("sheet")) : "";

    const RunResult run = runInsert(dir, c.format, c.maxColumns, c.sizes);
    // Each failure here exits with status 2.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, c.out);
    // No file is added or removed, temporary ones included.
    EXPECT_EQ(dir.entries(), before);
    if (c.sheet.bpp != 0) {
      EXPECT_EQ(readFile(dir.file("sheet")), sheetBytes);
    }
  }
}

}  // namespace
}  // namespace imbrix::test
