#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/images.h"

namespace imbrix::test {

// Icons and TIFFs laid out byte by byte, for the layouts no writer at hand
// makes, and read back byte by byte, so that what a run kept of a file is
// judged without the code under test.

// A square bitmap icon entry of 1, 4, 8, 16 or 24 bits per pixel whose AND mask
// hides the top-left 10 x 10 pixels, or of 32 bits per pixel whose alpha
// varies and whose mask hides nothing.
Bytes maskedIconEntry(unsigned size, unsigned bpp, unsigned seed);

// An icon holding these entries' data (bitmap headers or PNG streams) in
// order, with records describing each.
Bytes iconFile(const std::vector<Bytes>& entries);

// The data of every entry of an icon, as its directory points at it; fails
// the test when a record points outside the file or entries overlap.
std::vector<Bytes> iconEntryData(const std::string& icon);

// One directory of a TIFF written by tiffFile: its fields as (tag, type,
// count, value bytes in the file's order) and its one uncompressed strip.
struct TiffField {
  std::uint16_t tag, type;
  std::uint32_t count;
  Bytes value;
};
struct TiffPage {
  std::vector<TiffField> fields;  // without the strip's offset and byte count
  Bytes strip;
};

// A classic TIFF of these pages in order, in either byte order.
Bytes tiffFile(const std::vector<TiffPage>& pages, bool bigEndian);

// An 8-bit palette page of `width` x `height` that has no SamplesPerPixel
// field, as some writers store them.
TiffPage paletteTiffPageWithoutSamplesPerPixel(unsigned width, unsigned height, bool bigEndian);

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
