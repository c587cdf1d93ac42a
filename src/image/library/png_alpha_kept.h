#pragma once

#include <FreeImage.h>

namespace imbrix {

// The library's PNG writer stores a 32-bit image whose alpha is 255
// everywhere as RGB, and cannot be told otherwise: read back, such a tile of
// a 32-bit sheet is a 24-bit image, which a sheet with transparent cells
// refuses. Given the descriptor holding what the writer made of `image`,
// this rewrites it as RGBA when the image is 32-bit and the writer dropped
// its alpha: the same rows, filtered and deflated by libpng with the
// writer's own defaults, and every other chunk of the writer's file as it
// stands. Anything else is left alone. False when the file could not be
// read back or rewritten; libpng's complaints come through the hook.
bool keepOpaqueAlpha(int descriptor, FIBITMAP* image);

}  // namespace imbrix
