#pragma once

#include <FreeImage.h>

#include "image/image_ptr.h"

namespace imbrix {

// FreeImage's PNG writer stores a 32-bit image whose alpha is 255 everywhere
// as 24-bit RGB, and cannot be told otherwise: a tile cut from a 32-bit PNG
// sheet, or a sheet built from opaque tiles, comes back at the other depth.
// For PNG only, a tile is brought to the grid's depth by the two conversions
// that lose nothing and that the writer itself would make: a 24-bit tile
// going into a 32-bit grid gets alpha 255, and a 32-bit tile whose alpha is
// 255 everywhere going into a 24-bit grid drops it. Every other tile comes
// back as it was given, and the grid is never touched.
ImagePtr matchPngTileDepth(FREE_IMAGE_FORMAT format, FIBITMAP* grid, ImagePtr tile);

}  // namespace imbrix
