#pragma once

#include <FreeImage.h>

#include "image/byte_source.h"
#include "image/image_ptr.h"

namespace imbrix {

// Reads a file as one image with the library's reader of `format` and
// `flags`: the one place where the library is handed a single-image file,
// for the header-only look of the checks as for the full load. A bitmap that
// the reader would refuse for its info header (bmp_header.h) or its last
// run-length code (bmp_rle.h) is handed over as the bitmap the reader takes,
// through the tool's own stream over the file's bytes as they stand and the
// few it puts in their place.
ImagePtr loadWithLibrary(FREE_IMAGE_FORMAT format, const char* path, int flags);

// Reads the bytes of a file that the tool has put together as one image with
// the library's reader of `format` and `flags`, through the tool's stream.
ImagePtr loadFromSource(FREE_IMAGE_FORMAT format, const ByteSource& source, int flags);

}  // namespace imbrix
