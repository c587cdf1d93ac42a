// Sheets taken apart with -t and built again with -i, one run per tile, as
// asset pipelines do: every cell comes back, transparency included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/format_names.h"
#include "support/images.h"
#include "support/pillow.h"
#include "support/png_file.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "tiles/sheets.h"

namespace imbrix::test {
namespace {

constexpr unsigned kCell = 16;

Bytes transparencyOf(FIBITMAP* image) {
  const BYTE* table = FreeImage_GetTransparencyTable(image);
  return Bytes(table, table + FreeImage_GetTransparencyCount(image));
}

void setTransparency(FIBITMAP* image, Bytes table) {
  FreeImage_SetTransparencyTable(image, table.data(), static_cast<int>(table.size()));
}

// Two by two cells. At 8 and 24 bits none is blank, and at 8 bits index 0 is
// see-through and a few others are partly so. At 32 bits the top-left cell
// is opaque (the PNG writer alone would store its tile as 24-bit colour),
// the top-right one translucent, the bottom-left one transparent over
// colours that keep it from being blank (all but its first pixel: a bitmap
// whose every alpha byte is 0 reads as opaque), and the bottom-right one
// blank, so that the split writes three tiles.
ImagePtr makeSheet(unsigned bpp) {
  ImagePtr sheet = makePatternImage(2 * kCell, 2 * kCell, bpp);
  if (bpp == 8) {
    Bytes table(256, 255);
    table[0] = 0;
    table[1] = 128;
    table[7] = 64;
    setTransparency(sheet.get(), table);
  }
  if (bpp == 32) {
    for (unsigned y = 0; y < 2 * kCell; ++y) {
      for (unsigned x = 0; x < 2 * kCell; ++x) {
        Bytes pixel = pixelAt(sheet.get(), x, y);
        const bool top = y < kCell;
        const bool left = x < kCell;
        const bool firstOfItsCell = x % kCell == 0 && y % kCell == 0;
        pixel[FI_RGBA_ALPHA] = top && left ? BYTE(255)
                               : top       ? BYTE(x * 8 + y)
                                           : BYTE(firstOfItsCell ? 3 : 0);
        if (!top && !left) pixel = Bytes(4, 0);
        setPixel(sheet.get(), x, y, pixel);
      }
    }
  }
  return sheet;
}

void expectSameSheet(FIBITMAP* actual, FIBITMAP* expected) {
  ASSERT_TRUE(actual);
  ASSERT_EQ(FreeImage_GetBPP(actual), FreeImage_GetBPP(expected));
  EXPECT_EQ(FreeImage_GetWidth(actual), FreeImage_GetWidth(expected));
  EXPECT_EQ(FreeImage_GetHeight(actual), FreeImage_GetHeight(expected));
  EXPECT_EQ(pixelRows(actual), pixelRows(expected));
  EXPECT_EQ(paletteBytes(actual), paletteBytes(expected));
  EXPECT_EQ(transparencyOf(actual), transparencyOf(expected));
}

struct RoundTripCase {
  FREE_IMAGE_FORMAT format;
  unsigned bpp;
};

class TileRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Tile 0 becomes the new sheet; tile 1 adds a column, tile 2 a row (-c2) and
// tile 3, where there is one, fills the blank cell that the row brought. The
// icon writer takes square images only, so an icon sheet is rebuilt from its
// top row, the bottom row left blank, one tile a cell.
TEST_P(TileRoundTrip, SplitThenInsertEachTileRebuildsTheSheet) {
  const FREE_IMAGE_FORMAT format = GetParam().format;
  const std::string f = formatOption(format);
  TempDir dir;
  ImagePtr sheet = makeSheet(GetParam().bpp);
  saveFixture(format, sheet.get(), dir.file("sheet"));
  ImagePtr original = loadBack(format, dir.file("sheet"));
  ASSERT_TRUE(original);
  ASSERT_EQ(FreeImage_GetBPP(original.get()), GetParam().bpp);

  const RunResult split = runImbrix({f, "-t", "-w16", "-h16", "sheet", "t", ""}, dir.path());
  ASSERT_EQ(split.exitCode, 0) << split.out;
  const bool lastCellBlank = GetParam().bpp == 32;
  if (lastCellBlank) {
    for (const char* tile : {"t0", "t1", "t2"}) {
      EXPECT_EQ(FreeImage_GetBPP(loadBack(format, dir.file(tile)).get()), 32u) << tile;
    }
    EXPECT_EQ(dir.entries().count("t3"), 0u);
  }
  std::vector<const char*> tiles = {"t1", "t2", "t3"};
  if (format == FIF_ICO) {
    clearRectangle(sheet.get(), 0, kCell, 2 * kCell, kCell);
    saveFixture(format, sheet.get(), dir.file("rebuilt"));
    tiles = {"t2", "t3"};
  } else {
    writeFile(dir.file("rebuilt"), readFile(dir.file("t0")));
  }
  if (lastCellBlank) tiles.pop_back();
  for (const char* tile : tiles) {
    const RunResult insert =
        runImbrix({f, "-i", "-w16", "-h16", "-c2", "rebuilt", tile}, dir.path());
    ASSERT_EQ(insert.exitCode, 0) << tile << "\n" << insert.out;
    EXPECT_EQ(insert.out, "");
  }
  if (format == FIF_ICO && GetParam().bpp == 8) {
    // The icon writer keeps index 0's transparency as the entry's mask, which
    // is read as alpha: the sheet comes back at 32 bits, looking as it did.
    const std::vector<std::string> seen = pillowPixels(dir, {"sheet", "rebuilt"});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(FreeImage_GetBPP(loadBack(format, dir.file("rebuilt")).get()), 32u);
    return;
  }
  if (format == FIF_TARGA && GetParam().bpp == 8) {
    // A TARGA holds no palette transparency that readers read: the tiles,
    // and the sheet rebuilt from them, are the 32-bit images they show.
    ImagePtr shown(FreeImage_ConvertTo32Bits(original.get()));
    expectSameSheet(loadBack(format, dir.file("rebuilt")).get(), shown.get());
    return;
  }
  expectSameSheet(loadBack(format, dir.file("rebuilt")).get(), original.get());
}

std::vector<RoundTripCase> everyFormatAndDepth() {
  std::vector<RoundTripCase> cases;
  for (FREE_IMAGE_FORMAT format : {FIF_PNG, FIF_TARGA, FIF_TIFF, FIF_BMP, FIF_ICO}) {
    for (unsigned bpp : {8u, 24u, 32u}) cases.push_back({format, bpp});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, TileRoundTrip, ::testing::ValuesIn(everyFormatAndDepth()),
                         [](const auto& each) {
                           return extensionOf(each.param.format) + std::to_string(each.param.bpp);
                         });

// Opaque 32-bit tiles as other software writes them: the sheet made of them
// is stored as 24-bit colour from its first run on.
TEST(PngTileDepths, TwentyOpaqueThirtyTwoBitTilesGoInOneAfterAnother) {
  TempDir dir;
  std::vector<ImagePtr> tiles;
  for (unsigned i = 0; i <= 20; ++i) {
    ImagePtr tile = makePatternImage(8, 8, 32, i + 1);
    for (unsigned y = 0; y < 8; ++y) {
      for (unsigned x = 0; x < 8; ++x) {
        Bytes pixel = pixelAt(tile.get(), x, y);
        pixel[FI_RGBA_ALPHA] = 255;
        setPixel(tile.get(), x, y, pixel);
      }
    }
    writeFile(dir.file("tile" + std::to_string(i) + ".png"), rgbaPng(tile.get()));
    tiles.push_back(std::move(tile));
  }
  writeFile(dir.file("sheet.png"), readFile(dir.file("tile0.png")));
  for (unsigned i = 1; i <= 20; ++i) {
    const std::string tile = "tile" + std::to_string(i) + ".png";
    const RunResult run =
        runImbrix({"-fpng", "-i", "-w8", "-h8", "-c0", "sheet.png", tile}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << tile << "\n" << run.out;
  }
  ImagePtr sheet = loadBack(FIF_PNG, dir.file("sheet.png"));
  ASSERT_TRUE(sheet);
  ASSERT_EQ(FreeImage_GetWidth(sheet.get()), 21u * 8);
  ImagePtr colours = FreeImage_GetBPP(sheet.get()) == 24
                         ? ImagePtr(FreeImage_Clone(sheet.get()))
                         : ImagePtr(FreeImage_ConvertTo24Bits(sheet.get()));
  for (unsigned i = 0; i <= 20; ++i) {
    ImagePtr expected(FreeImage_ConvertTo24Bits(tiles[i].get()));
    EXPECT_EQ(rectangleRows(colours.get(), i * 8, 0, 8, 8), pixelRows(expected.get())) << i;
  }
}

TEST(PngTileDepths, ConversionsThatWouldLoseSomethingAreStillRefused) {
  const struct {
    const char* what;
    FREE_IMAGE_FORMAT format;
    unsigned gridBpp, tileBpp;
    BYTE tileAlpha;
  } cases[] = {
      {"24-bit PNG grid, translucent 32-bit tile", FIF_PNG, 24, 32, 254},
      {"8-bit PNG grid, 24-bit tile", FIF_PNG, 8, 24, 0},
      {"32-bit PNG grid, 8-bit tile", FIF_PNG, 32, 8, 0},
      {"24-bit TGA grid, opaque 32-bit tile", FIF_TARGA, 24, 32, 255},
      {"32-bit TIFF grid, 24-bit tile", FIF_TIFF, 32, 24, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ImagePtr grid = makePatternImage(16, 16, c.gridBpp);
    if (c.gridBpp == 32) {
      setPixel(grid.get(), 0, 0, {1, 2, 3, 4});  // kept at 32 bits by the PNG writer
    }
    saveFixture(c.format, grid.get(), dir.file("sheet"));
    ImagePtr tile = makePatternImage(16, 16, c.tileBpp);
    if (c.tileBpp == 32) {
      for (unsigned y = 0; y < 16; ++y) {
        for (unsigned x = 0; x < 16; ++x) {
          Bytes pixel = pixelAt(tile.get(), x, y);
          pixel[FI_RGBA_ALPHA] = c.tileAlpha;
          setPixel(tile.get(), x, y, pixel);
        }
      }
      writeFile(dir.file("tile"), c.format == FIF_PNG ? rgbaPng(tile.get()) : "");
      if (c.format != FIF_PNG) saveFixture(c.format, tile.get(), dir.file("tile"));
    } else {
      saveFixture(c.format, tile.get(), dir.file("tile"));
    }
    const std::string before = readFile(dir.file("sheet"));
    const RunResult run = runImbrix(
        {formatOption(c.format), "-i", "-w16", "-h16", "-c0", "sheet", "tile"}, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "Error: Image BPPs do not match\n");
    EXPECT_EQ(readFile(dir.file("sheet")), before);
  }
}

}  // namespace
}  // namespace imbrix::test
