#include "tiles/tile_split.h"

#include "cli/messages.h"

namespace imbrix {

void splitTiles(FREE_IMAGE_FORMAT, int, int, const char*, const char*, const char*) {
  fail("The tile split (-t) is not available yet");
}

}  // namespace imbrix
