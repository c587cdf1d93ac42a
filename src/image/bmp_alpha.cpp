/*
 * Makes a 32-bit bitmap whose alpha bytes are all zero fully opaque.
 */
#include "image/bmp_alpha.h"

#include "image/alpha_bytes.h"

namespace imbrix {

void readUnusedAlphaAsOpaque(FIBITMAP* image) {
  if (everyAlphaIs(image, 0)) setEveryAlpha(image, 0xFF);
}

}  // namespace imbrix
