#include "image/library/icon_mask.h"

#include <optional>

#include "image/formats/icon_directory.h"

namespace imbrix {

namespace {

// Mask rows and the library's scan lines both count from the bottom row.
void setAlphaFromMask(FIBITMAP* image, const IconMask& mask) {
  for (std::uint32_t row = 0; row < mask.height; ++row) {
    BYTE* pixels = FreeImage_GetScanLine(image, static_cast<int>(row));
    for (std::uint32_t x = 0; x < mask.width; ++x) {
      pixels[std::size_t{x} * 4 + FI_RGBA_ALPHA] = mask.hides(x, row) ? 0x00 : 0xFF;
    }
  }
}

std::optional<IconMask> firstEntryMask(const ByteSource& icon) {
  const std::optional<IconHeader> header = readIconHeader(icon);
  if (!header || header->count == 0) return std::nullopt;
  const std::optional<IconEntry> entry = readIconEntry(icon, 0);
  return entry ? readIconMask(icon, *entry) : std::nullopt;
}

}  // namespace

ImagePtr readMaskAsAlpha(const ByteSource& icon, ImagePtr image) {
  if (!image) return image;
  const std::optional<IconMask> mask = firstEntryMask(icon);
  // A mask of another size than the image read belongs to no pixel of it.
  if (!mask || FreeImage_GetWidth(image.get()) != mask->width ||
      FreeImage_GetHeight(image.get()) != mask->height || !mask->hidesAnyPixel()) {
    return image;
  }
  ImagePtr withAlpha(FreeImage_ConvertTo32Bits(image.get()));
  if (withAlpha) setAlphaFromMask(withAlpha.get(), *mask);
  return withAlpha;
}

}  // namespace imbrix
