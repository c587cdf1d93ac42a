#include "tiles/tile_depth.h"

#include "image/alpha_bytes.h"

namespace imbrix {

namespace {

using Conversion = FIBITMAP*(DLL_CALLCONV*)(FIBITMAP*);

// The conversion that brings the tile to the grid's depth, or none.
Conversion losslessConversion(FREE_IMAGE_FORMAT format, FIBITMAP* grid, FIBITMAP* tile) {
  const unsigned gridDepth = FreeImage_GetBPP(grid);
  const unsigned tileDepth = FreeImage_GetBPP(tile);
  if (format == FIF_PNG) {
    if (gridDepth == 32 && tileDepth == 24) return FreeImage_ConvertTo32Bits;
    if (gridDepth == 24 && tileDepth == 32 && everyAlphaIs(tile, 0xFF)) {
      return FreeImage_ConvertTo24Bits;
    }
  }
  if (format == FIF_ICO && gridDepth == 32 && tileDepth < 32) return FreeImage_ConvertTo32Bits;
  return nullptr;
}

}  // namespace

ImagePtr matchTileDepth(FREE_IMAGE_FORMAT format, FIBITMAP* grid, ImagePtr tile) {
  const Conversion convert = losslessConversion(format, grid, tile.get());
  if (convert == nullptr) return tile;
  // Should the library make no copy, the depths still differ and the caller
  // refuses the pair as it would have.
  ImagePtr converted(convert(tile.get()));
  return converted ? std::move(converted) : std::move(tile);
}

}  // namespace imbrix
