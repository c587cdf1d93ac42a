#include "tiles/tile_insert.h"

#include <cstring>

#include "cli/messages.h"
#include "image/colour_profile.h"
#include "image/dropped_pages.h"
#include "image/file_lock.h"
#include "image/input_file.h"
#include "image/load.h"
#include "image/ownership.h"
#include "image/sandbox_entry.h"
#include "image/save.h"
#include "single/depth.h"
#include "tiles/blank.h"
#include "tiles/cell_image.h"
#include "tiles/tile_depth.h"
#include "tiles/tile_grid.h"

namespace imbrix {

namespace {

// The grid and the tile are held from their loads to the end, and released
// in that order on every path.
void checkTileFits(ImagePtr& grid, ImagePtr& tileImage, TileSize tile) {
  if (FreeImage_GetWidth(tileImage.get()) != static_cast<unsigned>(tile.width) ||
      FreeImage_GetHeight(tileImage.get()) != static_cast<unsigned>(tile.height)) {
    release(grid, tileImage);
    fail("Single tile image size does not match -w and -h parameters");
  }
  if (FreeImage_GetBPP(tileImage.get()) != FreeImage_GetBPP(grid.get())) {
    release(grid, tileImage);
    fail("Image BPPs do not match");
  }
}

// The first blank cell of the bottom row, searched left to right whatever the
// column limit; when the row has none, the column just past its end.
Cell findBlankCell(ImagePtr& grid, ImagePtr& tileImage, TileGrid cells, TileSize tile) {
  Cell cell{0, static_cast<std::int64_t>(cells.rows) - 1};
  for (; cell.column < cells.columns; ++cell.column) {
    ImagePtr copy = copyCell(grid.get(), tile, cell);
    if (!copy) {
      release(grid, tileImage);
      fail("Failed to create tile");
    }
    const bool blank = isBlankImage(copy.get());
    release(copy);
    if (blank) break;
  }
  return cell;
}

// Replaces the grid by a zeroed canvas of the grown size with the old grid at
// its top-left; every cell the growth adds is therefore blank. The canvas
// takes the grid's depth, masks, palette (transparency included) and ICC
// profile and nothing else.
void growGrid(ImagePtr& grid, ImagePtr& tileImage, const Growth& growth) {
  FIBITMAP* old = grid.get();
  ImagePtr canvas(FreeImage_Allocate(
      growth.canvasWidth, growth.canvasHeight, static_cast<int>(FreeImage_GetBPP(old)),
      FreeImage_GetRedMask(old), FreeImage_GetGreenMask(old), FreeImage_GetBlueMask(old)));
  if (!canvas) {
    release(grid, tileImage);
    fail("Failed to enlarge tiled image");
  }
  if (FreeImage_GetBPP(old) == 8) {
    std::memcpy(FreeImage_GetPalette(canvas.get()), FreeImage_GetPalette(old),
                FreeImage_GetColorsUsed(canvas.get()) * sizeof(RGBQUAD));
    FreeImage_SetTransparencyTable(canvas.get(), FreeImage_GetTransparencyTable(old),
                                   static_cast<int>(FreeImage_GetTransparencyCount(old)));
  }
  keepProfile(old, canvas.get());
  // The old grid does not fit when it is wider or taller than whole cells in
  // the direction that did not grow.
  if (!pasteUnblended(canvas.get(), old, 0, 0)) {
    release(canvas, grid, tileImage);
    fail("Failed to enlarge tiled image");
  }
  grid = std::move(canvas);
}

}  // namespace

void insertTile(FREE_IMAGE_FORMAT source, int tileWidth, int tileHeight, int maxColumns,
                const char* tiledFile, const char* tileFile) {
  // Runs into the same sheet wait for each other, so that none loses a tile.
  const FileLock lock(tiledFile);
  const InputFile tileInput(tileFile);
  enterSandbox();
  LoadResult loadedGrid = loadImage(source, lock.file());
  if (!loadedGrid.image) fail(loadedGrid.failure, tiledFile);
  if (wouldDropPages(source, lock.file(), tiledFile)) {
    release(loadedGrid.image);
    fail(kDropsPages, tiledFile);
  }
  ImagePtr grid = normalizeDepth(std::move(loadedGrid.image));

  LoadResult loadedTile = loadImage(source, tileInput);
  if (!loadedTile.image) {
    release(grid);
    fail(loadedTile.failure, tileFile);
  }
  ImagePtr tileImage = normalizeDepth(std::move(loadedTile.image));
  tileImage = matchTileDepth(source, grid.get(), std::move(tileImage));

  const TileSize tile{tileWidth, tileHeight};
  checkTileFits(grid, tileImage, tile);

  const TileGrid cells =
      tileGridOf(FreeImage_GetWidth(grid.get()), FreeImage_GetHeight(grid.get()), tile);
  Cell insertion = findBlankCell(grid, tileImage, cells, tile);
  if (insertion.column == cells.columns) {
    const std::optional<Growth> growth = planGrowth(cells, tile, maxColumns);
    if (!growth) {
      release(grid, tileImage);
      fail("Failed to enlarge tiled image");
    }
    growGrid(grid, tileImage, *growth);
    insertion = growth->insertion;
  }

  // At 8 bits the tile's indices are written as they are and read through the
  // grid's palette; the tile's own palette is not used.
  if (!pasteIntoCell(grid.get(), tileImage.get(), tile, insertion)) {
    release(grid, tileImage);
    fail("Failed to insert tile into image");
  }
  if (!saveImage(source, grid.get(), tiledFile, Durability::Synced, OpaqueAlpha::Kept)) {
    release(grid, tileImage);
    fail("Failed to save ", tiledFile);
  }
  release(grid, tileImage);
}

}  // namespace imbrix
