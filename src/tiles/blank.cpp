#include "tiles/blank.h"

#include <cstdint>
#include <cstring>

namespace imbrix {

namespace {

// Zero first byte and every byte equal to the next: all zero. memcmp reads
// many bytes a step and still stops at the first difference.
bool allZero(const BYTE* bytes, std::size_t count) {
  return count == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

}  // namespace

bool isBlankImage(FIBITMAP* image) {
  const std::int64_t byteCount = static_cast<std::int64_t>(FreeImage_GetPitch(image)) *
                                 static_cast<std::int64_t>(FreeImage_GetHeight(image));
  if (byteCount <= 0) return true;
  return allZero(FreeImage_GetBits(image), static_cast<std::size_t>(byteCount));
}

}  // namespace imbrix
