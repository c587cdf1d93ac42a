#pragma once

#include <FreeImage.h>

#include "image/ownership.h"

namespace imbrix {

// A tile is brought to the grid's depth by the conversions that lose nothing,
// where the format's own files make such pairs every day; every other tile
// comes back as it was given, and the grid is never touched.
// - PNG: FreeImage's writer stores a 32-bit image whose alpha is 255
//   everywhere as 24-bit RGB, and cannot be told otherwise, so a tile cut
//   from a 32-bit sheet, or a sheet built from opaque tiles, comes back at
//   the other depth. A 24-bit tile going into a 32-bit grid gets alpha 255,
//   and a 32-bit tile whose alpha is 255 everywhere going into a 24-bit grid
//   drops it: the two conversions the writer itself would make.
// - ICO: an icon whose mask hides some pixel is read at 32 bits, one whose
//   mask hides none at its own depth, so an opaque tile going into a sheet
//   with transparent cells arrives at 8 or 24 bits. It gets alpha 255.
ImagePtr matchTileDepth(FREE_IMAGE_FORMAT format, FIBITMAP* grid, ImagePtr tile);

}  // namespace imbrix
