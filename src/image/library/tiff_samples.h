#pragma once

#include <cstddef>

#include "image/formats/byte_source.h"
#include "image/ownership.h"

namespace imbrix {

// A TIFF page that the library's reader refuses for the width of its samples,
// or whose inks it misreads (TiffPageFacts::readWithoutTheLibrary), decoded
// by libtiff and taken sample by sample: the 24-bit image of its colours, or
// the 32-bit image when it has a sample past them, which is taken as alpha
// (associated alpha taken out of the colours). Samples narrower than 8 bits
// are scaled to v * 255 / max, truncated, as ImageMagick reads them; wider
// ones are taken at their high 8 bits, as 16-bit samples and colour maps are;
// CMYK is shown as Pillow shows it, (255 - c) * (255 - k) / 255 rounded. Null
// when the page's samples cannot be read; libtiff has said why through its
// handlers.
ImagePtr readTiffPageSamples(const ByteSource& file, std::size_t pageNumber);

}  // namespace imbrix
