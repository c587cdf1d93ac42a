#pragma once

#include <FreeImage.h>

#include <string>

namespace imbrix::test {

// A PNG of colour type RGBA holding every alpha byte of the image as it
// stands, 255 everywhere included, which FreeImage's writer would store as
// colour alone.
std::string rgbaPng(FIBITMAP* image);

}  // namespace imbrix::test
