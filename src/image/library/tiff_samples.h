#pragma once

#include "image/formats/byte_source.h"
#include "image/ownership.h"

namespace imbrix {

// The first page of a TIFF, handed over as the page's own bytes (the file, or
// a page of it alone), decoded by libtiff and taken sample by sample: the one
// reading of samples the tool makes without the library. For a page that the
// library's reader refuses for the width of its samples or whose inks it
// misreads (TiffPageFacts::readWithoutTheLibrary), and for the grey and alpha
// of a page the library reads wrong (tiff_page_mend.h). The 24-bit image of
// its colours, or the 32-bit image when it has a sample past them, which is
// taken as alpha. Samples narrower than 8 bits are scaled to v * 255 / max,
// truncated, as ImageMagick reads them; wider ones are taken at their high 8
// bits, as 16-bit samples and colour maps are; signed 16-bit grey has its
// range shown as unsigned, s + 32768, as ImageMagick shows it; CMYK is shown
// as Pillow shows it, (255 - c) * (255 - k) / 255 rounded. Associated alpha is taken out of
// the colour samples as stored, at 16 bits for 16-bit samples and at 8 bits
// otherwise, and out of the colours shown for a palette or inks. Null when
// the page's samples cannot be read; libtiff has said why through its
// handlers.
ImagePtr readTiffPageSamples(const ByteSource& page);

}  // namespace imbrix
