#pragma once

#include <FreeImage.h>

#include <functional>

#include "image/files/replacement.h"

namespace imbrix {

// Writes `image` as a single-image file of `format` (flags 0) and returns
// whether it was written. The encoder writes into a Replacement, which
// reaches `path` only once the file is complete, so a refused or failed save
// leaves whatever stood there unchanged and no partial file behind.
bool saveImage(FREE_IMAGE_FORMAT format, FIBITMAP* image, const char* path,
               Durability durability = Durability::Ordinary);

// Writes a file whose content `writeContent` puts into the descriptor it is
// given (false when it could not), the way every file of the tool is saved:
// through a Replacement, reaching `path` only once complete.
bool saveFile(const char* path, const std::function<bool(int)>& writeContent,
              Durability durability = Durability::Ordinary);

}  // namespace imbrix
