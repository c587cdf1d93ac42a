#pragma once

#include <FreeImage.h>

#include "image/ownership.h"

namespace imbrix::test {

// A cell of a sheet, counted from the top-left one.
struct CellPosition {
  unsigned column, row;
};

// Zeroes the width x height rectangle whose top-left pixel is (left, top).
void clearRectangle(FIBITMAP* image, unsigned left, unsigned top, unsigned width, unsigned height);

// Copies every pixel of `source` into `destination` with the source's top-left
// at (left, top), pixel by pixel, so that expected images never depend on the
// library's own copy and paste. Pixels falling outside the destination are
// dropped.
void drawImage(FIBITMAP* destination, FIBITMAP* source, unsigned left, unsigned top);

}  // namespace imbrix::test
