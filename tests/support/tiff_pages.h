#pragma once

#include <FreeImage.h>

#include "support/tiff_file.h"

namespace imbrix::test {

// Pages of the layouts other software writes, for tiffFile.

// The 8-bit palette image as one page of its indices and of its palette as
// a 16-bit colour map, with or without the optional SamplesPerPixel field,
// which some writers leave out.
TiffPage paletteTiffPage(FIBITMAP* image, bool declareSamplesPerPixel, bool bigEndian);

// A palette page of 16-bit indices, as ImageMagick reads but no writer at
// hand makes: each pixel's index and each colour map entry far from a
// multiple of 257, so that a wrong narrowing shows.
TiffPage palette16TiffPage(unsigned width, unsigned height, bool bigEndian);

// A 48-bit RGB page, each sample in the file's byte order.
TiffPage rgb48TiffPage(unsigned width, unsigned height, bool bigEndian);

// An RGBA page of associated alpha carrying the fields Photoshop writes:
// XMP packet, IPTC record typed LONG, image resources and layer data, each
// a made-up but well-formed value.
TiffPage photoshopRgbaTiffPage(unsigned width, unsigned height, bool bigEndian);

}  // namespace imbrix::test
