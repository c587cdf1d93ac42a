/*
 * Carries a PNG's eXIf chunk through the library's image. takePngExif stores the chunk's bytes as
 * raw EXIF metadata under one key and sets the image's orientation from them. exifChunkOf turns
 * that stored metadata back into an eXIf chunk for writing. When no raw bytes are kept, it builds
 * a chunk from the image's orientation alone.
 */
#include "image/library/png_exif.h"

#include <cstdint>

#include "image/formats/png_chunks.h"
#include "image/formats/tiff_orientation.h"
#include "image/library/tiff_metadata.h"

namespace imbrix {

namespace {

constexpr char kExifKey[] = "ExifRaw";
constexpr std::uint64_t kLongestExif = 0xFFFF;

}  // namespace

void takePngExif(const ByteSource& png, FIBITMAP* image) {
  if (image == nullptr) return;
  const std::optional<ByteRange> range = pngExif(png);
  Bytes exif;
  // A chunk longer than 0xFFFF bytes, or one whose bytes cannot be read, leaves the image without
  // EXIF or orientation.
  if (!range || range->size > kLongestExif || !png.readInto(range->at, range->size, exif)) return;
  FITAG* tag = FreeImage_CreateTag();
  if (tag == nullptr) return;
  const auto size = static_cast<DWORD>(exif.size());
  FreeImage_SetTagKey(tag, kExifKey);
  FreeImage_SetTagType(tag, FIDT_BYTE);
  FreeImage_SetTagCount(tag, size);
  FreeImage_SetTagLength(tag, size);
  FreeImage_SetTagValue(tag, exif.data());
  FreeImage_SetMetadata(FIMD_EXIF_RAW, image, kExifKey, tag);
  FreeImage_DeleteTag(tag);
  const std::optional<std::uint16_t> orientation =
      tiffOrientation(MemorySource(exif.data(), exif.size()));
  if (orientation) setOrientation(image, *orientation);
}

std::optional<Bytes> exifChunkOf(FIBITMAP* image) {
  FITAG* tag = nullptr;
  // Kept bytes under the key are written back as they stood, ahead of any orientation set since.
  if (FreeImage_GetMetadata(FIMD_EXIF_RAW, image, kExifKey, &tag) != FALSE &&
      FreeImage_GetTagType(tag) == FIDT_BYTE) {
    const auto* exif = static_cast<const std::uint8_t*>(FreeImage_GetTagValue(tag));
    return pngChunk("eXIf", Bytes(exif, exif + FreeImage_GetTagLength(tag)));
  }
  // Without kept bytes, a chunk is made only when turnedOrientation gives an orientation.
  const std::optional<std::uint16_t> orientation = turnedOrientation(image);
  if (!orientation) return std::nullopt;
  return pngChunk("eXIf", exifOfOrientation(*orientation));
}

}  // namespace imbrix
