#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/ownership.h"
#include "support/bytes.h"

namespace imbrix::test {

// A zeroed image; at 8 bits per pixel it carries a grey-ramp palette.
ImagePtr makeImage(unsigned width, unsigned height, unsigned bpp);

// An image whose every byte differs from its neighbours', from `seed`, so that
// a wrong rectangle, row order or channel order shows in a comparison.
ImagePtr makePatternImage(unsigned width, unsigned height, unsigned bpp, unsigned seed = 1);

// An image of pseudo-random bytes from `seed`, which no encoder compresses
// much: large files and slow saves.
ImagePtr noiseImage(unsigned side, unsigned bpp, std::uint32_t seed = 12345);

// The 32-bit image with every pixel's alpha byte set to `alpha`.
ImagePtr withEveryAlpha(ImagePtr image, BYTE alpha);

// Pixel access counted from the image's top-left, x to the right, y downward;
// the bytes are those of one stored pixel (B, G, R[, A] or one index).
Bytes pixelAt(FIBITMAP* image, unsigned x, unsigned y);
void setPixel(FIBITMAP* image, unsigned x, unsigned y, const Bytes& bytes);

// Every pixel's bytes, top row first, without row padding.
Bytes pixelRows(FIBITMAP* image);

// The pixel bytes of the w x h rectangle whose top-left pixel is (left, top).
Bytes rectangleRows(FIBITMAP* image, unsigned left, unsigned top, unsigned width, unsigned height);

// Palette entries as B, G, R triples (the reserved byte left out).
Bytes paletteBytes(FIBITMAP* image);
void setPalette(FIBITMAP* image, const Bytes& bgrTriples);

// Writes a fixture with the library directly; aborts the test on failure.
void saveFixture(FREE_IMAGE_FORMAT format, FIBITMAP* image, const std::string& path);

// Reads a file back with the library directly, a bitmap through the tool's
// hand-over to it (which takes the V5 headers the library refuses, as the
// tool writes 32-bit bitmaps); null when it cannot.
ImagePtr loadBack(FREE_IMAGE_FORMAT format, const std::string& path);

}  // namespace imbrix::test
