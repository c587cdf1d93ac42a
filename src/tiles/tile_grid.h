#pragma once

#include <cstdint>
#include <optional>

namespace imbrix {

// The size of one cell, as -w and -h give it (each at least 1).
struct TileSize {
  int width;
  int height;
};

// How many whole cells fit across and down an image. The strips at the right
// and bottom edges that are narrower or shorter than a cell belong to none.
struct TileGrid {
  unsigned columns;
  unsigned rows;
};

// A cell's place in the grid, counted from the top-left cell. Signed, because
// the bottom row of a grid with no rows is row -1, above the image.
struct Cell {
  std::int64_t column;
  std::int64_t row;
};

// A rectangle in the terms FreeImage_Copy takes: its top-left pixel and its
// exclusive right and bottom edges, counted from the image's top-left pixel.
struct PixelRectangle {
  int left;
  int top;
  int right;
  int bottom;
};

// Where a full bottom row makes the grid grow to.
struct Growth {
  int canvasWidth;
  int canvasHeight;
  Cell insertion;
};

TileGrid tileGridOf(unsigned imageWidth, unsigned imageHeight, TileSize tile);

// The pixels `cell` covers in an image of that size; nothing when the cell does
// not lie wholly inside the image or its edges lie beyond the library's int
// coordinates.
std::optional<PixelRectangle> cellRectangle(unsigned imageWidth, unsigned imageHeight,
                                            TileSize tile, Cell cell);

// The grid grows by a row once it has at least maxColumns columns (0: no
// limit), else by a column; the tile goes into the first cell the growth adds.
// Nothing when the grown canvas would have no pixels, more than the pixel
// budget of a loaded image, or a side that the library's int sizes cannot hold.
std::optional<Growth> planGrowth(TileGrid grid, TileSize tile, int maxColumns);

}  // namespace imbrix
