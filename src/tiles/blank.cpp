#include "tiles/blank.h"

#include <cstdint>
#include <cstring>
#include <optional>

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

bool isBlankCell(FIBITMAP* grid, TileSize tile, Cell cell) {
  const unsigned height = FreeImage_GetHeight(grid);
  const std::optional<PixelRectangle> rectangle =
      cellRectangle(FreeImage_GetWidth(grid), height, tile, cell);
  if (!rectangle) return false;
  const std::size_t pixelBytes = FreeImage_GetBPP(grid) / 8;
  const std::size_t offset = static_cast<std::size_t>(rectangle->left) * pixelBytes;
  const std::size_t length = static_cast<std::size_t>(tile.width) * pixelBytes;
  // Stored rows run bottom-up: image row y is scan line height - 1 - y.
  for (int y = rectangle->top; y < rectangle->bottom; ++y) {
    const int line = static_cast<int>(height) - 1 - y;
    if (!allZero(FreeImage_GetScanLine(grid, line) + offset, length)) return false;
  }
  return true;
}

}  // namespace imbrix
