// The library's rectangle copy and paste, held to the pixels the tile
// operations need: coordinates from the top-left whatever the row order in
// memory, the palette carried by a copy and left alone by a paste, and zero
// row padding in every copy so that the blank test sees pixels only.
#include "tiles/cell_image.h"

#include <gtest/gtest.h>

#include "support/images.h"
#include "tiles/blank.h"
#include "tiles/sheets.h"

namespace imbrix::test {
namespace {

TEST(CellImage, CopyTakesTheCellCountedFromTheTopLeft) {
  for (const unsigned bpp : {8u, 24u, 32u}) {
    // Cell (2,1) of 3×2 tiles starts at pixel x = 2 × 3 = 6, y = 1 × 2 = 2, hence the rectangle 6,
    // 2, 3, 2.
    const ImagePtr grid = makePatternImage(11, 7, bpp);
    const ImagePtr cell = copyCell(grid.get(), TileSize{3, 2}, Cell{2, 1});
    ASSERT_TRUE(cell) << bpp;
    EXPECT_EQ(FreeImage_GetWidth(cell.get()), 3u);
    EXPECT_EQ(FreeImage_GetHeight(cell.get()), 2u);
    EXPECT_EQ(FreeImage_GetBPP(cell.get()), bpp);
    EXPECT_EQ(pixelRows(cell.get()), rectangleRows(grid.get(), 6, 2, 3, 2)) << bpp;
  }
}

TEST(CellImage, CopyOutsideTheGridIsNull) {
  const ImagePtr grid = makePatternImage(10, 7, 24);
  // Ten columns hold three whole 3-wide cells; cell 3 would need columns 9 to 11. Seven rows hold
  // cells 0 to 2 of height 2.
  EXPECT_FALSE(copyCell(grid.get(), TileSize{3, 2}, Cell{3, 0}));   // the right strip
  EXPECT_FALSE(copyCell(grid.get(), TileSize{3, 2}, Cell{0, 3}));   // the bottom strip
  // Tiles 8 high leave a 7-row grid with no rows, and a negative row lies outside in any case.
  EXPECT_FALSE(copyCell(grid.get(), TileSize{3, 8}, Cell{0, -1}));  // above a grid with no rows
}

TEST(CellImage, CopyAtEightBitsCarriesThePalette) {
  const ImagePtr grid = makePatternImage(8, 8, 8);
  Bytes palette;
  for (unsigned i = 0; i < 256; ++i) {
    // Each entry's bytes depend on its index, so a copy that drops or reorders entries fails the
    // comparison.
    palette.insert(palette.end(), {std::uint8_t(i ^ 0x5a), std::uint8_t(255 - i), 200});
  }
  setPalette(grid.get(), palette);
  const ImagePtr cell = copyCell(grid.get(), TileSize{4, 4}, Cell{1, 1});
  ASSERT_TRUE(cell);
  EXPECT_EQ(paletteBytes(cell.get()), palette);
}

TEST(CellImage, CopyLeavesRowPaddingZeroWhateverTheGridsPaddingHolds) {
  // Five 8-bit pixels a row leave three padding bytes in each stored row.
  const ImagePtr grid = makeImage(5, 2, 8);
  // Five bytes are rounded up to a pitch of 8; filling the padding with 0xff while every pixel
  // stays 0 means the cell is blank only if the copy zeroes its own padding.
  ASSERT_EQ(FreeImage_GetPitch(grid.get()), 8u);
  for (unsigned row = 0; row < 2; ++row) {
    BYTE* bits = FreeImage_GetScanLine(grid.get(), static_cast<int>(row));
    for (unsigned i = 5; i < 8; ++i) bits[i] = 0xff;
  }
  setPixel(grid.get(), 4, 0, {0});
  const ImagePtr cell = copyCell(grid.get(), TileSize{5, 2}, Cell{0, 0});
  ASSERT_TRUE(cell);
  EXPECT_TRUE(isBlankImage(cell.get()));
}

TEST(CellImage, PastePutsTheTileAtTheCellCountedFromTheTopLeft) {
  for (const unsigned bpp : {8u, 24u, 32u}) {
    const ImagePtr grid = makeImage(9, 8, bpp);
    const Bytes paletteBefore = paletteBytes(grid.get());
    const ImagePtr tile = makePatternImage(3, 2, bpp, 5);
    // The tile's palette is all 77 bytes at 8 bits, so a paste that copied it would change the
    // grid's palette.
    Bytes otherPalette(768, 77);
    if (bpp == 8) setPalette(tile.get(), otherPalette);

    ASSERT_TRUE(pasteIntoCell(grid.get(), tile.get(), TileSize{3, 2}, Cell{1, 2})) << bpp;

    const ImagePtr expected = makeImage(9, 8, bpp);
    // Cell (1,2) of 3×2 tiles lands at pixel (3, 4).
    drawImage(expected.get(), tile.get(), 3, 4);
    EXPECT_EQ(pixelRows(grid.get()), pixelRows(expected.get())) << bpp;
    EXPECT_EQ(paletteBytes(grid.get()), paletteBefore) << bpp;
  }
}

TEST(CellImage, PasteRefusesWhatDoesNotFitAndChangesNothing) {
  const ImagePtr grid = makeImage(8, 8, 24);
  const ImagePtr larger = makePatternImage(9, 8, 24);
  // Nine columns exceed eight; at x = 5 a 4-wide tile reaches column 8, one past the edge; cell
  // (2,0) starts at x = 8. After every refusal the grid must still be all zero.
  EXPECT_FALSE(pasteUnblended(grid.get(), larger.get(), 0, 0));
  const ImagePtr tile = makePatternImage(4, 4, 24);
  EXPECT_FALSE(pasteUnblended(grid.get(), tile.get(), 5, 0));
  EXPECT_FALSE(pasteUnblended(grid.get(), tile.get(), 0, 5));
  EXPECT_FALSE(pasteIntoCell(grid.get(), tile.get(), TileSize{4, 4}, Cell{2, 0}));
  EXPECT_EQ(pixelRows(grid.get()), Bytes(8 * 8 * 3, 0));
}

TEST(BlankImage, OnlyAllZeroPixelBytesAreBlank) {
  struct Case {
    const char* what;
    unsigned bpp;
    Bytes pixel;
    bool blank;
  };
  const Case cases[] = {
      {"8 bits, index 0", 8, {0}, true},
      {"8 bits, index 1", 8, {1}, false},
      {"24 bits, black", 24, {0, 0, 0}, true},
      {"24 bits, faint red", 24, {0, 0, 1}, false},
      {"32 bits, all zero", 32, {0, 0, 0, 0}, true},
      {"32 bits, alpha 0 with colour", 32, {5, 0, 0, 0}, false},
      {"32 bits, alpha only", 32, {0, 0, 0, 1}, false},
  };
  for (const Case& c : cases) {
    const ImagePtr image = makeImage(3, 3, c.bpp);
    // Only the last pixel varies, so the result rests on that pixel's bytes alone.
    setPixel(image.get(), 2, 2, c.pixel);
    EXPECT_EQ(isBlankImage(image.get()), c.blank) << c.what;
  }
}

TEST(BlankImage, EightBitZeroIndexIsBlankWhateverColourItHas) {
  const ImagePtr image = makeImage(4, 4, 8);
  // The index-0 entry gets a non-zero colour, yet blankness goes by index bytes, not palette
  // colours.
  setPalette(image.get(), {0, 0, 255});
  EXPECT_TRUE(isBlankImage(image.get()));
}

}  // namespace
}  // namespace imbrix::test
