/*
 * Writes an image as a V5 bitmap through the library's stream: headers from its layout, palette,
 * rows with zero padding, then its ICC profile; false at the first failure.
 */
#include "image/library/bitmap_v5_writer.h"

#include <algorithm>
#include <optional>

#include "image/formats/bmp_v5_header.h"

namespace imbrix {

namespace {

// A write of zero bytes succeeds without a call, and one over 32 bits fails, since the count goes
// to the callback as unsigned.
bool writeBytes(FreeImageIO& io, fi_handle handle, const void* data, std::uint64_t size) {
  if (size == 0) return true;
  if (size > UINT32_MAX) return false;
  // The library's stream functions take a non-const buffer.
  void* bytes = const_cast<void*>(data);
  return io.write_proc(bytes, static_cast<unsigned>(size), 1, handle) == 1;
}

}  // namespace

bool needsBitmapV5(FIBITMAP* image) {
  return FreeImage_GetBPP(image) == 32 || FreeImage_GetICCProfile(image)->size > 0;
}

bool writeBitmapV5(FIBITMAP* image, FreeImageIO& io, fi_handle handle) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(image);
  const BitmapV5Layout layout{FreeImage_GetWidth(image),
                              FreeImage_GetHeight(image),
                              static_cast<std::uint16_t>(FreeImage_GetBPP(image)),
                              FreeImage_GetBPP(image) <= 8 ? FreeImage_GetColorsUsed(image) : 0,
                              static_cast<std::int32_t>(FreeImage_GetDotsPerMeterX(image)),
                              static_cast<std::int32_t>(FreeImage_GetDotsPerMeterY(image)),
                              static_cast<std::uint32_t>(profile->size)};
  const std::optional<Bytes> headers = bitmapV5Headers(layout);
  if (!headers || !writeBytes(io, handle, headers->data(), headers->size())) return false;
  // Four bytes per palette entry, so 256 colours write 1024 bytes; above 8 bits the layout holds
  // no palette, so the write is empty.
  if (!writeBytes(io, handle, FreeImage_GetPalette(image), std::uint64_t{layout.paletteSize} * 4)) {
    return false;
  }
  // Each row as the image holds it (the library keeps the bottom row first,
  // as the file does), its padding zero whatever the image's padding holds.
  const std::uint64_t used = (std::uint64_t{layout.width} * layout.bitCount + 7) / 8;
  // `used` rounds bits up to bytes: 3 pixels at 4 bits make 12 bits, so 2 bytes. The rest of `row`
  // stays zero throughout, since each copy writes only the first `used` bytes.
  Bytes row(bitmapRowBytes(layout), 0);
  for (unsigned y = 0; y < layout.height; ++y) {
    const BYTE* line = FreeImage_GetScanLine(image, static_cast<int>(y));
    std::copy(line, line + used, row.begin());
    if (!writeBytes(io, handle, row.data(), row.size())) return false;
  }
  return writeBytes(io, handle, profile->data, layout.profileSize);
}

}  // namespace imbrix
