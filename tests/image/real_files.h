#pragma once

#include <FreeImage.h>

#include <string>
#include <vector>

namespace imbrix::test {

// Files as other software writes them, built byte by byte from images made
// in the tests, where FreeImage's own writers would store something else.

// A 32-bit BI_RGB bitmap holding the image's four bytes per pixel as they
// stand, the fourth one included (X8R8G8B8 when it is zero everywhere).
std::string bitmap32(FIBITMAP* image);

// An uncompressed 8-bit palette TIFF with one directory per image, written
// with or without the optional SamplesPerPixel tag.
std::string paletteTiff(const std::vector<FIBITMAP*>& pages, bool declareSamplesPerPixel);

// A PNG of colour type RGBA holding every alpha byte as it stands, 255
// everywhere included.
std::string rgbaPng(FIBITMAP* image);

}  // namespace imbrix::test
