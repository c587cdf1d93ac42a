#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/formats/byte_source.h"
#include "image/formats/splice.h"
#include "image/formats/tiff_directory.h"

namespace imbrix {

// The file as a TIFF of directory `page` of the chain alone: the header links
// to it and its own link ends the chain, every other byte stays where it
// stands, so that each offset in it still holds and a reader of its first
// page reads that directory and no other.
Splice tiffPageAlone(const ByteSource& file, const TiffChain& chain, std::size_t page);

// A one-page TIFF holding the first page of `file` as it is: every field, its
// strips or tiles as stored, its byte order and offset size; only the strips'
// offsets are new. Nothing where the page cannot be moved (buildTiffAppendix).
std::optional<Bytes> tiffPageCopy(const ByteSource& file);

// A field of one SHORT value.
struct TiffShortField {
  std::uint16_t tag;
  std::uint16_t value;
};

// The directory at `offset` without its entries of `dropped` and with
// `added` where it holds no entry of that tag, in tag order; the link to the
// next directory unchanged. Its length may differ from the stored one's.
// Nothing when neither edit changes it or it cannot be read.
std::optional<Bytes> tiffDirectoryEdited(const ByteSource& file, const TiffFormat& format,
                                         std::uint64_t offset, std::uint16_t dropped,
                                         TiffShortField added);

// What a TIFF gains at its end to hold one more page: the page's strips or
// tiles as encoded, then its directory, all laid out for `target` from the
// offset `end` on.
struct TiffAppendix {
  Bytes bytes;
  std::uint64_t directoryOffset = 0;
};

// Takes the first page of the one-page TIFF `page`, its strips copied as they
// are, its fields unchanged but for where the strips now lie. Nothing when
// the page cannot be moved: a field that points elsewhere in its file (a
// sub-directory), a TIFF too large for classic offsets, or samples wider than
// a byte, compressed, going into a file of the other byte order.
std::optional<TiffAppendix> buildTiffAppendix(const ByteSource& page, const TiffFormat& target,
                                              std::uint64_t end);

// FreeImage 3.18's writer stores an 8-bit image with a transparency table as
// palette or grey plus an alpha sample per pixel, SamplesPerPixel 2, and
// declares no ExtraSamples field: libtiff warns about each such file, and
// other readers refuse it. The edits that declare the second sample as
// unassociated alpha, and a grey image as the palette image of a grey ramp:
// the first directory again after the file's end, the fields added (and the
// colour map before it), and the header's link pointing at it. None when
// the file's first directory lacks nothing.
std::vector<ByteEdit> declareAlphaSample(const ByteSource& file);

// The bytes of an offset field pointing at `offset`, as `format` stores it.
Bytes tiffOffsetBytes(const TiffFormat& format, std::uint64_t offset);

}  // namespace imbrix
