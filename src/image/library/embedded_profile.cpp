/*
 * Gives a decoded image the ICC profile its PNG or bitmap file embeds, when the library left it
 * without one: the profile's range is found in the file, read, inflated for PNG, and attached to
 * the image.
 */
#include "image/library/embedded_profile.h"

#include <algorithm>
#include <optional>

#include "image/formats/bmp_header.h"
#include "image/formats/png_chunks.h"

namespace imbrix {

namespace {

// libpng's default limit on the memory a chunk it reads may take.
constexpr std::uint64_t kLongestProfile = 8000000;
// Deflate makes at most about 1032 bytes of a byte.
constexpr std::uint64_t kLargestInflation = 1032;

bool hasProfile(FIBITMAP* image) { return FreeImage_GetICCProfile(image)->size != 0; }

void takeProfile(FIBITMAP* image, Bytes& profile) {
  FreeImage_CreateICCProfile(image, profile.data(), static_cast<long>(profile.size()));
}

}  // namespace

void takePngProfile(const ByteSource& png, FIBITMAP* image) {
  // An image that already holds a profile keeps it.
  if (image == nullptr || hasProfile(image)) return;
  const std::optional<ByteRange> range = compressedPngProfile(png);
  Bytes compressed;
  if (!range || range->size == 0 || range->size > kLongestProfile ||
      !png.readInto(range->at, range->size, compressed)) {
    return;
  }
  // The output buffer is the compressed size times the largest inflation, capped at the longest
  // profile: 100 compressed bytes give 103200 bytes.
  Bytes profile(std::min(kLongestProfile, range->size * kLargestInflation));
  const DWORD inflated =
      FreeImage_ZLibUncompress(profile.data(), static_cast<DWORD>(profile.size()),
                               compressed.data(), static_cast<DWORD>(compressed.size()));
  // Zero means the inflation failed, and the image is left without a profile.
  if (inflated == 0) return;
  profile.resize(inflated);
  takeProfile(image, profile);
}

void takeBitmapProfile(const ByteSource& bitmap, FIBITMAP* image) {
  if (image == nullptr || hasProfile(image)) return;
  const std::optional<ByteRange> range = embeddedBitmapProfile(bitmap);
  Bytes profile;
  if (!range || range->size > kLongestProfile ||
      !bitmap.readInto(range->at, range->size, profile)) {
    return;
  }
  takeProfile(image, profile);
}

}  // namespace imbrix
