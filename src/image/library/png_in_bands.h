#pragma once

#include <FreeImage.h>

#include <cstddef>

#include "image/parallel_png/idat_rewrite.h"

namespace imbrix {

// Writes `image` as the library's PNG writer writes it with flags 0, the same
// chunks, colour type and row filters, with the image data deflated in bands
// of `sizes` on up to `threads` workers: the writer filters the rows and
// stores them uncompressed, IdatRewrite deflates them as it goes. False when
// the writer refused the image (it says why through the hook) or the rewrite
// failed.
bool writePngInBands(FIBITMAP* image, const IdatRewrite::Sink& sink, unsigned threads,
                     BandSizes sizes);

}  // namespace imbrix
