#pragma once

#include <FreeImage.h>

#include "image/image_ptr.h"

namespace imbrix {

// Reads a file as one image with the library's reader of `format` and
// `flags`: the one place where the library is handed a single-image file,
// for the header-only look of the checks as for the full load. A bitmap with
// a longer info header than the reader takes is handed over as the bitmap
// with the header it takes (bmp_header.h), read through the tool's own
// stream from the file as it stands.
ImagePtr loadWithLibrary(FREE_IMAGE_FORMAT format, const char* path, int flags);

}  // namespace imbrix
