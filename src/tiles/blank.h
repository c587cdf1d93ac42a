#pragma once

#include <FreeImage.h>

namespace imbrix {

// True when every byte of the image's stored pixel rows, row padding included,
// is zero; an image without pixel bytes counts as blank. Applied to fresh cell
// copies, whose padding is zero, it looks at the pixels alone: an 8-bit cell of
// index 0 is blank whatever colour the palette gives it, a 32-bit cell with
// alpha 0 but some colour is not.
bool isBlankImage(FIBITMAP* image);

}  // namespace imbrix
