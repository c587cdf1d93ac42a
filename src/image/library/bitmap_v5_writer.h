#pragma once

#include <FreeImage.h>

namespace imbrix {

// FreeImage 3.18's bitmap writer gives every image a 40-byte BI_RGB header:
// a 32-bit image's alpha goes into the fourth byte of each pixel, which that
// header declares unused (Pillow shows such a file opaque, other readers
// guess), and an ICC profile has nowhere to go. Those images are written
// here with a V5 header instead (bmp_v5_header.h), as Windows writes them.
bool needsBitmapV5(FIBITMAP* image);

// Writes the image as such a bitmap through `io`; false when it cannot be
// laid out in one or a write fails.
bool writeBitmapV5(FIBITMAP* image, FreeImageIO& io, fi_handle handle);

}  // namespace imbrix
