#include "image/formats/bmp_v5_header.h"

#include "image/formats/bmp_header.h"

namespace imbrix {

namespace {

// The colour space of a V5 header without a profile, and the rendering
// intent Windows gives photos.
constexpr std::uint32_t kColourSpaceSrgb = 0x73524742;  // 'sRGB'
constexpr std::uint32_t kIntentImages = 4;              // LCS_GM_IMAGES

void put16(Bytes& bytes, std::uint16_t value) {
  bytes.resize(bytes.size() + 2);
  putLittleEndian16(&bytes[bytes.size() - 2], value);
}

void put32(Bytes& bytes, std::uint32_t value) {
  bytes.resize(bytes.size() + 4);
  putLittleEndian32(&bytes[bytes.size() - 4], value);
}

}  // namespace

std::uint64_t bitmapRowBytes(const BitmapV5Layout& layout) {
  return (std::uint64_t{layout.width} * layout.bitCount + 31) / 32 * 4;
}

std::optional<Bytes> bitmapV5Headers(const BitmapV5Layout& layout) {
  const std::uint64_t pixelOffset =
      kBitmapFileHeaderSize + kBitmapV5InfoSize + std::uint64_t{layout.paletteSize} * 4;
  const std::uint64_t pixelBytes = bitmapRowBytes(layout) * layout.height;
  const std::uint64_t profileAt = pixelOffset + pixelBytes;
  const std::uint64_t fileSize = profileAt + layout.profileSize;
  if (fileSize > UINT32_MAX || layout.height > INT32_MAX || layout.width > INT32_MAX) {
    return std::nullopt;
  }
  const bool alpha = layout.bitCount == 32;
  const bool profile = layout.profileSize != 0;

  Bytes bytes;
  bytes.reserve(kBitmapFileHeaderSize + kBitmapV5InfoSize);
  bytes.push_back('B');
  bytes.push_back('M');
  put32(bytes, static_cast<std::uint32_t>(fileSize));
  put32(bytes, 0);  // reserved
  put32(bytes, static_cast<std::uint32_t>(pixelOffset));

  put32(bytes, kBitmapV5InfoSize);
  put32(bytes, layout.width);
  put32(bytes, layout.height);  // positive: the bottom row first
  put16(bytes, 1);              // planes
  put16(bytes, layout.bitCount);
  put32(bytes, alpha ? kBitmapBitfields : kBitmapRgb);
  put32(bytes, static_cast<std::uint32_t>(pixelBytes));
  put32(bytes, static_cast<std::uint32_t>(layout.xPelsPerMeter));
  put32(bytes, static_cast<std::uint32_t>(layout.yPelsPerMeter));
  put32(bytes, layout.paletteSize);
  put32(bytes, 0);  // every colour is important
  // Red, green, blue and alpha masks; a BI_RGB image's are zero.
  for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) {
    put32(bytes, alpha ? mask : 0);
  }
  put32(bytes, profile ? kBitmapProfileEmbedded : kColourSpaceSrgb);
  bytes.resize(bytes.size() + 36 + 12, 0);  // endpoints and gamma: unused for these colour spaces
  put32(bytes, kIntentImages);
  // The profile's offset counts from the start of the info header.
  put32(bytes, profile ? static_cast<std::uint32_t>(profileAt - kBitmapFileHeaderSize) : 0);
  put32(bytes, layout.profileSize);
  put32(bytes, 0);  // reserved
  return bytes;
}

}  // namespace imbrix
