#include "tiles/tile_insert.h"

#include <cstring>

#include "cli/messages.h"
#include "image/file_lock.h"
#include "image/in_place.h"
#include "image/load.h"
#include "image/save.h"
#include "single/depth.h"
#include "tiles/blank.h"
#include "tiles/cell_image.h"
#include "tiles/tile_depth.h"
#include "tiles/tile_grid.h"

namespace imbrix {

namespace {

// The grid and the tile to put into it, held from their loads to the end.
struct Sheet {
  ImagePtr grid;
  ImagePtr tile;
};

[[noreturn]] void releaseAndFail(Sheet& sheet, const char* message,
                                 const char* fileName = nullptr) {
  sheet.grid.reset();
  sheet.tile.reset();
  fail(message, fileName);
}

void checkTileFits(Sheet& sheet, TileSize tile) {
  if (FreeImage_GetWidth(sheet.tile.get()) != static_cast<unsigned>(tile.width) ||
      FreeImage_GetHeight(sheet.tile.get()) != static_cast<unsigned>(tile.height)) {
    releaseAndFail(sheet, "Single tile image size does not match -w and -h parameters");
  }
  if (FreeImage_GetBPP(sheet.tile.get()) != FreeImage_GetBPP(sheet.grid.get())) {
    releaseAndFail(sheet, "Image BPPs do not match");
  }
}

// The first blank cell of the bottom row, searched left to right whatever the
// column limit; when the row has none, the column just past its end.
Cell findBlankCell(Sheet& sheet, TileGrid cells, TileSize tile) {
  Cell cell{0, static_cast<std::int64_t>(cells.rows) - 1};
  for (; cell.column < cells.columns; ++cell.column) {
    ImagePtr copy = copyCell(sheet.grid.get(), tile, cell);
    if (!copy) releaseAndFail(sheet, "Failed to create tile");
    if (isBlankImage(copy.get())) break;
  }
  return cell;
}

// Replaces the grid by a zeroed canvas of the grown size with the old grid at
// its top-left; every cell the growth adds is therefore blank. The canvas
// takes the grid's depth, masks and palette (transparency included) and
// nothing else.
void growGrid(Sheet& sheet, const Growth& growth) {
  FIBITMAP* grid = sheet.grid.get();
  ImagePtr canvas(FreeImage_Allocate(
      growth.canvasWidth, growth.canvasHeight, static_cast<int>(FreeImage_GetBPP(grid)),
      FreeImage_GetRedMask(grid), FreeImage_GetGreenMask(grid), FreeImage_GetBlueMask(grid)));
  if (!canvas) releaseAndFail(sheet, "Failed to enlarge tiled image");
  if (FreeImage_GetBPP(grid) == 8) {
    std::memcpy(FreeImage_GetPalette(canvas.get()), FreeImage_GetPalette(grid),
                FreeImage_GetColorsUsed(canvas.get()) * sizeof(RGBQUAD));
    FreeImage_SetTransparencyTable(canvas.get(), FreeImage_GetTransparencyTable(grid),
                                   static_cast<int>(FreeImage_GetTransparencyCount(grid)));
  }
  // The old grid does not fit when it is wider or taller than whole cells in
  // the direction that did not grow.
  if (!pasteUnblended(canvas.get(), grid, 0, 0)) {
    canvas.reset();
    releaseAndFail(sheet, "Failed to enlarge tiled image");
  }
  sheet.grid = std::move(canvas);
}

}  // namespace

void insertTile(FREE_IMAGE_FORMAT source, int tileWidth, int tileHeight, int maxColumns,
                const char* tiledFile, const char* tileFile) {
  // Runs into the same sheet wait for each other, so that none loses a tile.
  const FileLock lock(tiledFile);
  Sheet sheet;
  LoadResult loadedGrid = loadImage(source, tiledFile);
  if (!loadedGrid.image) fail(loadedGrid.failure, tiledFile);
  if (wouldDropPages(source, tiledFile, tiledFile)) {
    loadedGrid.image.reset();
    fail(kDropsPages, tiledFile);
  }
  sheet.grid = normalizeDepth(std::move(loadedGrid.image));

  LoadResult loadedTile = loadImage(source, tileFile);
  if (!loadedTile.image) {
    sheet.grid.reset();
    fail(loadedTile.failure, tileFile);
  }
  sheet.tile = normalizeDepth(std::move(loadedTile.image));
  sheet.tile = matchPngTileDepth(source, sheet.grid.get(), std::move(sheet.tile));

  const TileSize tile{tileWidth, tileHeight};
  checkTileFits(sheet, tile);

  const TileGrid cells =
      tileGridOf(FreeImage_GetWidth(sheet.grid.get()), FreeImage_GetHeight(sheet.grid.get()), tile);
  Cell insertion = findBlankCell(sheet, cells, tile);
  if (insertion.column == cells.columns) {
    const std::optional<Growth> growth = planGrowth(cells, tile, maxColumns);
    if (!growth) releaseAndFail(sheet, "Failed to enlarge tiled image");
    growGrid(sheet, *growth);
    insertion = growth->insertion;
  }

  // At 8 bits the tile's indices are written as they are and read through the
  // grid's palette; the tile's own palette is not used.
  if (!pasteIntoCell(sheet.grid.get(), sheet.tile.get(), tile, insertion)) {
    releaseAndFail(sheet, "Failed to insert tile into image");
  }
  if (!saveImage(source, sheet.grid.get(), tiledFile, Durability::Synced)) {
    releaseAndFail(sheet, "Failed to save ", tiledFile);
  }
  sheet.grid.reset();
  sheet.tile.reset();
}

}  // namespace imbrix
