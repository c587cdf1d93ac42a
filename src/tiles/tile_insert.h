#pragma once

#include <FreeImage.h>

namespace imbrix {

// -i: puts a tile into the first blank cell of a grid's bottom row, growing the
// grid by a column or a row when that row is full, and rewrites the grid file.
void insertTile(FREE_IMAGE_FORMAT source, int tileWidth, int tileHeight, int maxColumns,
                const char* tiledFile, const char* tileFile);

}  // namespace imbrix
