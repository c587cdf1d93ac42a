#include "tiles/tile_insert.h"

#include "cli/messages.h"

namespace imbrix {

void insertTile(FREE_IMAGE_FORMAT, int, int, int, const char*, const char*) {
  fail("The tile insert (-i) is not available yet");
}

}  // namespace imbrix
