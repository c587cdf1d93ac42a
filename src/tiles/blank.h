#pragma once

#include <FreeImage.h>

#include "tiles/tile_grid.h"

namespace imbrix {

// True when every byte of the image's stored pixel rows, row padding included,
// is zero; an image without pixel bytes counts as blank. Applied to fresh cell
// copies, whose padding is zero, it looks at the pixels alone: an 8-bit cell of
// index 0 is blank whatever colour the palette gives it, a 32-bit cell with
// alpha 0 but some colour is not.
bool isBlankImage(FIBITMAP* image);

// The answer isBlankImage gives for the copy of `cell`, read in place from a
// grid of 8, 24 or 32 bits per pixel without making the copy. False when the
// cell does not lie wholly inside the grid, so that the caller goes on to the
// copy and its refusal.
bool isBlankCell(FIBITMAP* grid, TileSize tile, Cell cell);

}  // namespace imbrix
