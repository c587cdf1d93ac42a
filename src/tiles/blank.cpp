#include "tiles/blank.h"

#include <algorithm>
#include <cstdint>

namespace imbrix {

bool isBlankImage(FIBITMAP* image) {
  const std::int64_t byteCount = static_cast<std::int64_t>(FreeImage_GetPitch(image)) *
                                 static_cast<std::int64_t>(FreeImage_GetHeight(image));
  if (byteCount <= 0) return true;
  const BYTE* bytes = FreeImage_GetBits(image);
  return std::all_of(bytes, bytes + byteCount, [](BYTE byte) { return byte == 0; });
}

}  // namespace imbrix
