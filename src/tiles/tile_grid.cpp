/*
 * Maps cells to pixel rectangles and plans how a sheet grows. All size arithmetic runs in 64
 * unsigned bits, and only results that fit the library's int sizes are returned.
 */
#include "tiles/tile_grid.h"

#include <climits>

#include "image/pixel_budget.h"

namespace imbrix {

namespace {

// Every product below multiplies a count of at most UINT_MAX + 1 by a size of
// at most INT_MAX, which 64 unsigned bits hold without wrapping.
std::optional<int> asLibrarySize(std::uint64_t pixels) {
  if (pixels > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
  return static_cast<int>(pixels);
}

std::uint64_t extent(std::uint64_t cells, int cellSize) {
  return cells * static_cast<std::uint64_t>(cellSize);
}

}  // namespace

// Integer division drops the partial edge strips: a 100x70 image with 32x32 cells gives 3 columns
// and 2 rows. Both tile sides must be at least 1.
TileGrid tileGridOf(unsigned imageWidth, unsigned imageHeight, TileSize tile) {
  return TileGrid{imageWidth / static_cast<unsigned>(tile.width),
                  imageHeight / static_cast<unsigned>(tile.height)};
}

std::optional<PixelRectangle> cellRectangle(unsigned imageWidth, unsigned imageHeight,
                                            TileSize tile, Cell cell) {
  const TileGrid grid = tileGridOf(imageWidth, imageHeight, tile);
  // Negative indices, such as row -1 of an empty grid, are refused before the unsigned casts
  // below.
  if (cell.column < 0 || cell.row < 0 || cell.column >= grid.columns || cell.row >= grid.rows) {
    return std::nullopt;
  }
  const auto column = static_cast<std::uint64_t>(cell.column);
  const auto row = static_cast<std::uint64_t>(cell.row);
  const std::optional<int> right = asLibrarySize(extent(column + 1, tile.width));
  const std::optional<int> bottom = asLibrarySize(extent(row + 1, tile.height));
  if (!right || !bottom) return std::nullopt;
  // For cell (2,1) with 32x32 cells, right is 96 and bottom is 64, giving the rectangle 64,32 to
  // 96,64.
  return PixelRectangle{*right - tile.width, *bottom - tile.height, *right, *bottom};
}

std::optional<Growth> planGrowth(TileGrid grid, TileSize tile, int maxColumns) {
  std::uint64_t columns = grid.columns;
  std::uint64_t rows = grid.rows;
  Cell insertion{};
  // With maxColumns 4, a 4x2 grid gains a third row and the tile goes to column 0, row 2. A 3x2
  // grid instead gains a fourth column, with the tile at column 3, row 1.
  if (maxColumns != 0 && grid.columns >= static_cast<unsigned>(maxColumns)) {
    rows += 1;
    insertion = Cell{0, static_cast<std::int64_t>(rows) - 1};
  } else {
    columns += 1;
    // With no rows, the row is -1 and the height is zero, so the zero check below refuses the
    // growth.
    insertion = Cell{static_cast<std::int64_t>(grid.columns), static_cast<std::int64_t>(rows) - 1};
  }
  const std::optional<int> width = asLibrarySize(extent(columns, tile.width));
  const std::optional<int> height = asLibrarySize(extent(rows, tile.height));
  if (!width || !height || *width == 0 || *height == 0) return std::nullopt;
  // The tool never writes a sheet that it would refuse to read back.
  if (exceedsPixelBudget(static_cast<unsigned>(*width), static_cast<unsigned>(*height))) {
    return std::nullopt;
  }
  return Growth{*width, *height, insertion};
}

}  // namespace imbrix
