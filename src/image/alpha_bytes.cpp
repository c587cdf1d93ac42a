/*
 * Checks or overwrites the alpha byte of every pixel of a 32-bit bitmap through one row walker
 * whose visitor can stop the walk. Any other image is left unchanged and never matches.
 */
#include "image/alpha_bytes.h"

namespace imbrix {

namespace {

constexpr unsigned kBytesPerPixel = 4;

bool isFourByteBitmap(FIBITMAP* image) {
  return FreeImage_GetImageType(image) == FIT_BITMAP && FreeImage_GetBPP(image) == 32;
}

// Calls `visit` with each pixel's alpha byte, row by row, until it answers false.
template <typename Visit>
void forEachAlpha(FIBITMAP* image, Visit visit) {
  const unsigned width = FreeImage_GetWidth(image);
  const int height = static_cast<int>(FreeImage_GetHeight(image));
  for (int line = 0; line < height; ++line) {
    BYTE* pixels = FreeImage_GetScanLine(image, line);
    for (unsigned x = 0; x < width; ++x) {
      // The alpha byte sits at FI_RGBA_ALPHA within each four-byte pixel.
      if (!visit(pixels[x * kBytesPerPixel + FI_RGBA_ALPHA])) return;
    }
  }
}

}  // namespace

bool everyAlphaIs(FIBITMAP* image, BYTE value) {
  if (!isFourByteBitmap(image)) return false;
  bool same = true;
  // The assignment stores each comparison and returns it, so the walk stops at the first mismatch
  // with same false. An image with no pixels stays true.
  forEachAlpha(image, [&same, value](const BYTE& alpha) { return same = alpha == value; });
  return same;
}

void setEveryAlpha(FIBITMAP* image, BYTE value) {
  if (!isFourByteBitmap(image)) return;
  forEachAlpha(image, [value](BYTE& alpha) {
    alpha = value;
    return true;
  });
}

}  // namespace imbrix
