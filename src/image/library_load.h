#pragma once

#include <FreeImage.h>

#include "image/image_ptr.h"

namespace imbrix {

// Reads a file as one image with the library's reader of `format` and
// `flags`: the one place where the library is handed a single-image file,
// for the header-only look of the checks as for the full load. A bitmap that
// the reader would refuse for its info header (bmp_header.h) or its last
// run-length code (bmp_rle.h), or misread for its colour masks
// (bmp_masks.h), is handed over as the bitmap the reader takes, through the
// tool's own stream over the file's bytes as they stand and the few it puts
// in their place; one whose masks no other reader takes either gives
// nothing. The first entry of an icon comes with the transparency of its
// mask (icon_alpha.h) when its pixels are decoded. A PNG's samples, and
// those of an icon entry stored as PNG, are read as the file stores them,
// whatever its gAMA chunk says. A TIFF whose first directory holds an IPTC
// record, which the library's reader overruns, is handed over with that
// directory rewritten without it, every other byte where it lies.
ImagePtr loadWithLibrary(FREE_IMAGE_FORMAT format, const char* path, int requestedFlags);

}  // namespace imbrix
