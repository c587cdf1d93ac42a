#pragma once

#include <cstdint>
#include <optional>

#include "image/formats/byte_source.h"

namespace imbrix {

// What a bitmap with a V5 info header (BITMAPV5HEADER) declares of the image
// that follows it, as Windows writes such files: rows bottom row first, each
// padded to four bytes.
struct BitmapV5Layout {
  std::uint32_t width;
  std::uint32_t height;
  std::uint16_t bitCount;     // 8, 24 or 32
  std::uint32_t paletteSize;  // entries of four bytes after the header, 0 for none
  std::int32_t xPelsPerMeter;
  std::int32_t yPelsPerMeter;
  std::uint32_t profileSize;  // an embedded ICC profile after the pixels, 0 for none
};

// The bytes of a row of the image, padding included.
std::uint64_t bitmapRowBytes(const BitmapV5Layout& layout);

// The file header and the V5 info header of such a bitmap. A 32-bit image is
// declared BI_BITFIELDS with its alpha in the high byte of each pixel (blue,
// green, red and alpha bytes in that order), so that every reader sees the
// alpha the file means, where a 40-byte BI_RGB header leaves the fourth byte
// to be guessed; the others are BI_RGB. The colour space is sRGB, or the
// profile embedded after the pixels. Nothing when the file would pass the
// format's 32-bit sizes.
std::optional<Bytes> bitmapV5Headers(const BitmapV5Layout& layout);

}  // namespace imbrix
