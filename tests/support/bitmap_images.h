#pragma once

#include <FreeImage.h>

#include <array>
#include <cstdint>
#include <string>

namespace imbrix::test {

// 32-bit bitmaps of images made in the tests, as other software writes
// them, where FreeImage's own writer would store something else.

// A 32-bit BI_RGB bitmap holding the image's four bytes per pixel as they
// stand, the fourth one included (X8R8G8B8 when it is zero everywhere).
std::string bitmap32(FIBITMAP* image);

// Red, green, blue and alpha masks of a bitfields bitmap, as its header
// keeps them.
using BitmapMasks = std::array<std::uint32_t, 4>;

// A 32-bit BI_BITFIELDS bitmap of the image with an info header of
// `infoSize` bytes (40, 52, 56, 108 or 124) declaring `masks`: the 40-byte
// header has them follow it and the 52-byte one holds no alpha mask. Each
// channel's byte lies where its mask says when that mask covers one whole
// byte; a byte that no mask covers holds 0x5A, and the pixels of other masks
// are the image's as they stand.
std::string bitfieldsBitmap32(FIBITMAP* image, std::uint32_t infoSize, const BitmapMasks& masks);

}  // namespace imbrix::test
