#pragma once

#include <FreeImage.h>

namespace imbrix {

// Most 32-bit bitmaps (screenshots, the output of most Windows software) are
// X8R8G8B8: the fourth byte of each pixel is unused and left zero. FreeImage
// 3.18 reads that byte as alpha, so such an image would be invisible. When
// the fourth byte of every pixel of a 32-bit bitmap is zero, it is read as
// opaque (alpha 255), as every other reader shows the file; any other alpha
// is kept as it stands.
void readUnusedAlphaAsOpaque(FIBITMAP* image);

}  // namespace imbrix
