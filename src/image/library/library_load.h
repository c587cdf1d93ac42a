#pragma once

#include <FreeImage.h>

#include "image/formats/byte_source.h"
#include "image/ownership.h"

namespace imbrix {

// Reads a file's bytes as one image with the library's reader of `format`
// and `flags`: the way the library is handed a single image, for the
// header-only look of the checks as for the full load, and for each page of a
// TIFF split, handed over as a TIFF of that page alone (an icon's pages are
// read through the multipage reader, multipage.h). A bitmap that
// the reader would refuse for its info header (bmp_header.h) or its last
// run-length code (bmp_rle.h), or misread for its colour masks
// (bmp_masks.h), and a TARGA whose colour map it misreads (targa_rewrite.h),
// are handed over as the file the reader takes: the file's bytes as they
// stand and the few the tool puts in their place. A run-length TARGA never
// reaches the reader's run-length decoder: it is handed over as the
// uncompressed TARGA of its pixels, which the tool decodes as the reader
// reads them (targa_uncompressed.h). A
// bitmap whose masks no other reader takes either gives nothing. A grey
// TARGA with alpha, which the reader refuses, is decoded by the tool itself
// (targa_grey_alpha.h). The first entry of an icon comes with the
// transparency of its mask (icon_mask.h) when its pixels are decoded. A
// PNG's samples, and those of an icon entry stored as PNG, are read as the
// file stores them, whatever its gAMA chunk says. A TIFF whose first
// directory holds an IPTC record, which the library's reader overruns, is
// handed over with that directory rewritten without it, every other byte
// where it lies, and one whose first directory the reader would read by
// writing through an absent palette (tiff_page_facts.h) gives nothing. A
// PNG's and a V5 bitmap's ICC profile, which the readers leave out, come with
// the image (embedded_profile.h).
ImagePtr loadWithLibrary(FREE_IMAGE_FORMAT format, const ByteSource& file, int requestedFlags);

}  // namespace imbrix
