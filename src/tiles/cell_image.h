#pragma once

#include <FreeImage.h>

#include "image/ownership.h"
#include "tiles/tile_grid.h"

namespace imbrix {

// A new image holding exactly `cell` of `grid`: its size, depth, colour masks
// and (at 8 bits) palette, the cell's top-left pixel at its own top-left, and
// zero row padding. Null when the cell lies outside the grid or the library
// cannot make the copy.
ImagePtr copyCell(FIBITMAP* grid, TileSize tile, Cell cell);

// Writes the tile's pixel bytes unchanged over `cell` of `grid`; the grid's
// palette stays as it is. False, with the grid untouched, when the cell lies
// outside the grid or the library refuses the paste.
bool pasteIntoCell(FIBITMAP* grid, FIBITMAP* tileImage, TileSize tile, Cell cell);

// Writes the source's pixel bytes unchanged into the destination with the
// source's top-left pixel at (left, top). False, with nothing changed, when the
// source does not fit there.
bool pasteUnblended(FIBITMAP* destination, FIBITMAP* source, int left, int top);

}  // namespace imbrix
