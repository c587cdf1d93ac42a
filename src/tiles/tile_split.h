#pragma once

#include <FreeImage.h>

namespace imbrix {

// -t: writes every non-blank w x h cell of a tile grid to a numbered file.
void splitTiles(FREE_IMAGE_FORMAT source, int tileWidth, int tileHeight, const char* tiledFile,
                const char* prefix, const char* suffix);

}  // namespace imbrix
