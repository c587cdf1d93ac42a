#pragma once

#include <FreeImage.h>

namespace imbrix {

// -s: splits a 32-bit image into a 24-bit colour file and an 8-bit alpha file.
void splitAlpha(FREE_IMAGE_FORMAT source, const char* file32bpp, const char* file24bpp,
                const char* file8bpp);

// -j: joins a 24-bit colour file and an 8-bit alpha file into a 32-bit file.
void joinAlpha(FREE_IMAGE_FORMAT source, const char* file24bpp, const char* file8bpp,
               const char* file32bpp);

}  // namespace imbrix
