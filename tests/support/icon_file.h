#pragma once

#include <vector>

#include "support/bytes.h"

namespace imbrix::test {

// Icons laid out byte by byte, for the layouts no writer at hand makes.
// Free of FreeImage and of the test framework: the fuzz seed maker builds
// the hostile files with it too.

// One image of an icon: what its directory record says of it, and its data
// (a bitmap header and rows, or a PNG stream).
struct IconImage {
  unsigned width, height, colourCount, bitCount;
  Bytes data;
};

// The record an icon writer gives this data: size and depth as its own
// header declares them.
IconImage iconImageOf(const Bytes& data);

// An icon holding these images in order, each record's size 0 from 256 up.
Bytes iconFile(const std::vector<IconImage>& images);
// One whose records are those the data declares.
Bytes iconFile(const std::vector<Bytes>& entries);

// A square bitmap icon entry of 1, 4, 8, 16 or 24 bits per pixel whose AND mask
// hides the top-left 10 x 10 pixels, or of 32 bits per pixel whose alpha
// varies and whose mask hides nothing.
Bytes maskedIconEntry(unsigned size, unsigned bpp, unsigned seed);

}  // namespace imbrix::test
