#include "tiles/tile_split.h"

#include <cstdint>
#include <string>

#include "cli/messages.h"
#include "image/input_file.h"
#include "image/load.h"
#include "image/ownership.h"
#include "image/save.h"
#include "image/sandbox/sandbox.h"
#include "single/depth.h"
#include "tiles/blank.h"
#include "tiles/cell_image.h"
#include "tiles/tile_grid.h"
#include "tiles/tile_name.h"

namespace imbrix {

void splitTiles(FREE_IMAGE_FORMAT source, int tileWidth, int tileHeight, const char* tiledFile,
                const char* prefix, const char* suffix) {
  const InputFile input(tiledFile);
  enterSandbox();
  LoadResult loaded = loadImage(source, input);
  if (!loaded.image) fail(loaded.failure, tiledFile);
  ImagePtr grid = normalizeDepth(std::move(loaded.image));

  const TileSize tile{tileWidth, tileHeight};
  const TileGrid cells =
      tileGridOf(FreeImage_GetWidth(grid.get()), FreeImage_GetHeight(grid.get()), tile);
  // Blank cells take no number: it counts the files written so far.
  std::uint64_t tileNumber = 0;
  for (unsigned row = 0; row < cells.rows; ++row) {
    for (unsigned column = 0; column < cells.columns; ++column) {
      const Cell cell{column, row};
      ImagePtr tileImage = copyCell(grid.get(), tile, cell);
      if (!tileImage) {
        release(grid);
        fail("Failed to create tile");
      }
      // Copied, then tested: a test in the grid itself, to spare the blank
      // cells their copy, made no difference a whole split could measure.
      if (isBlankImage(tileImage.get())) {
        release(tileImage);
        continue;
      }

      const std::string name = buildTileName(prefix, tileNumber, suffix);
      if (!saveImage(source, tileImage.get(), name.c_str())) {
        release(tileImage, grid);
        fail("Failed to save ", name);
      }
      release(tileImage);
      ++tileNumber;
    }
  }
  release(grid);
}

}  // namespace imbrix
