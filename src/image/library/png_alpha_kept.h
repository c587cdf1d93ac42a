#pragma once

#include <FreeImage.h>

#include "image/formats/byte_source.h"

namespace imbrix {

// The library's PNG writer stores a 32-bit image whose alpha is 255
// everywhere as RGB, and cannot be told otherwise: read back, such a tile of
// a 32-bit sheet is a 24-bit image, which a sheet with transparent cells
// refuses. True for an image the writer would store so.
bool writerDropsAlpha(FIBITMAP* image);

// Writes such an image as RGBA through libpng alone, into `out`: the rows
// filtered and deflated by libpng with the writer's own defaults, and every
// other chunk of `writerFile`, the writer's file of an image that has all of
// this one's properties but its size and pixels (its first pixel, copied).
// False when `writerFile` is no such PNG stream or libpng failed; libpng's
// complaints come through the hook.
bool writeAlphaKept(FIBITMAP* image, const Bytes& writerFile, Bytes& out);

}  // namespace imbrix
