#include "tiles/blank.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace imbrix {

namespace {

bool allZero(const BYTE* bytes, std::size_t count) {
  return std::all_of(bytes, bytes + count, [](BYTE byte) { return byte == 0; });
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
