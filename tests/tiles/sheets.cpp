/*
 * Pixel helpers that build the tests' expected sheets through pixelAt and setPixel alone: one
 * blanks a rectangle, the other pastes an image at an offset and clips it to the destination.
 */
#include "tiles/sheets.h"

#include <gtest/gtest.h>

#include "support/images.h"

namespace imbrix::test {

void clearRectangle(FIBITMAP* image, unsigned left, unsigned top, unsigned width, unsigned height) {
  // One zero byte per pixel byte, so 1 at 8 bits, 3 at 24 and 4 at 32; unlike drawImage, this
  // rectangle is not clipped.
  const Bytes zero(FreeImage_GetBPP(image) / 8, 0);
  for (unsigned y = top; y < top + height; ++y) {
    for (unsigned x = left; x < left + width; ++x) setPixel(image, x, y, zero);
  }
}

void drawImage(FIBITMAP* destination, FIBITMAP* source, unsigned left, unsigned top) {
  const unsigned width = FreeImage_GetWidth(source);
  const unsigned height = FreeImage_GetHeight(source);
  for (unsigned y = 0; y < height && top + y < FreeImage_GetHeight(destination); ++y) {
    for (unsigned x = 0; x < width && left + x < FreeImage_GetWidth(destination); ++x) {
      setPixel(destination, left + x, top + y, pixelAt(source, x, y));
    }
  }
}

}  // namespace imbrix::test
