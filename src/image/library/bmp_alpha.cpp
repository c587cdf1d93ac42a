/*
 * When every alpha byte is zero, sets each one to 255.
 */
#include "image/library/bmp_alpha.h"

#include "image/library/alpha_bytes.h"

namespace imbrix {

void readUnusedAlphaAsOpaque(FIBITMAP* image) {
  if (everyAlphaIs(image, 0)) setEveryAlpha(image, 0xFF);
}

}  // namespace imbrix
