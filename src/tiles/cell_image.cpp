#include "tiles/cell_image.h"

namespace imbrix {

namespace {

// FreeImage_Paste blends for alpha values up to 255; anything above copies.
constexpr int kNoBlending = 256;

std::optional<PixelRectangle> rectangleIn(FIBITMAP* grid, TileSize tile, Cell cell) {
  return cellRectangle(FreeImage_GetWidth(grid), FreeImage_GetHeight(grid), tile, cell);
}

}  // namespace

// FreeImage 3.18 counts both calls' coordinates from the top-left pixel, though
// it keeps rows bottom-up; the tests hold it to that.
ImagePtr copyCell(FIBITMAP* grid, TileSize tile, Cell cell) {
  const std::optional<PixelRectangle> rectangle = rectangleIn(grid, tile, cell);
  if (!rectangle) return nullptr;
  return ImagePtr(
      FreeImage_Copy(grid, rectangle->left, rectangle->top, rectangle->right, rectangle->bottom));
}

bool pasteIntoCell(FIBITMAP* grid, FIBITMAP* tileImage, TileSize tile, Cell cell) {
  const std::optional<PixelRectangle> rectangle = rectangleIn(grid, tile, cell);
  return rectangle && pasteUnblended(grid, tileImage, rectangle->left, rectangle->top);
}

bool pasteUnblended(FIBITMAP* destination, FIBITMAP* source, int left, int top) {
  return FreeImage_Paste(destination, source, left, top, kNoBlending) != FALSE;
}

}  // namespace imbrix
