#pragma once

#include <FreeImage.h>

namespace imbrix {

// -m: writes every page of a multipage file to a file of its own.
void splitPages(FREE_IMAGE_FORMAT source, const char* multipageFile, const char* prefix,
                const char* suffix);

}  // namespace imbrix
