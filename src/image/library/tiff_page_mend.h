#pragma once

#include <FreeImage.h>

#include <cstddef>

#include "image/formats/byte_source.h"
#include "image/library/tiff_page_facts.h"
#include "image/ownership.h"

namespace imbrix {

// FreeImage 3.18 reads a TIFF page of grey and alpha samples as 8-bit grey
// with one alpha per grey level, the last pixel's (8-bit samples), or as a
// 32-bit image with the alpha in blue (16-bit samples); and it hands
// associated alpha over as stored, the colours premultiplied. Other readers
// show each pixel's own grey and alpha, and straight colours: grey and alpha
// arrive as a 32-bit image (blue, green and red the grey, 16-bit samples
// narrowed to their high byte), read anew by the tool's one reading of
// samples (tiff_samples.h), with the resolution and metadata the library
// read; and associated alpha is taken out of the colours at the samples' own
// precision, c = c * max / a (0 where a is 0; max is 255 or 65535).

// What the library's image of page `pageNumber` is mended to, `pageBytes`
// being that page alone as a TIFF of its own: this, the transparency table
// of a page without SamplesPerPixel dropped
// (TiffPageFacts::dropUndeclaredTransparency), and a 16-bit colour map taken
// at its high bytes (TiffPageFacts::takeColourMapHighBytes).
struct MendedTiffPage {
  ImagePtr replacement;     // the page read anew, where the library's image cannot be mended
  bool unreadable = false;  // the page's samples could not be read anew
};
MendedTiffPage mendTiffPage(const TiffPageFacts& facts, FIBITMAP* page, const ByteSource& pageBytes,
                            std::size_t pageNumber);

// The same for the first page of `file`, loaded as a single image: the image
// to go on with, null when it could not be read.
ImagePtr mendTiffPage(const TiffPageFacts& facts, ImagePtr image, const ByteSource& file);

}  // namespace imbrix
