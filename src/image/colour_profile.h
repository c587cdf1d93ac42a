#pragma once

#include <FreeImage.h>

namespace imbrix {

// Gives `to`, an image made from `from` (a conversion, a new canvas), the
// ICC profile of `from` when it has none of its own: the library's depth
// conversions to 8 and 32 bits, its channel and a fresh allocation carry
// none, and the colours are still those the profile describes.
void keepProfile(FIBITMAP* from, FIBITMAP* to);

}  // namespace imbrix
