#pragma once

#include <FreeImage.h>

namespace imbrix {

// True when the image is a 32-bit bitmap and the alpha byte of every one of
// its pixels is `value`. Stops at the first pixel that differs.
bool everyAlphaIs(FIBITMAP* image, BYTE value);

// Sets the alpha byte of every pixel of a 32-bit bitmap to `value`.
void setEveryAlpha(FIBITMAP* image, BYTE value);

}  // namespace imbrix
