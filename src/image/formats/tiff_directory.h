#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/formats/byte_source.h"
#include "image/formats/declared_size.h"
#include "image/formats/splice.h"

namespace imbrix {

// How a TIFF stores numbers and offsets: its byte order and whether it is a
// BigTIFF (8-byte offsets and counts) or a classic one.
struct TiffFormat {
  bool bigEndian = false;
  bool bigTiff = false;
};

// The chain of image directories of a TIFF, as far as it could be followed.
struct TiffChain {
  TiffFormat format;
  std::vector<std::uint64_t> directories;  // each directory's offset, in page order
  // Where the offset that ends the chain is stored: the last directory's
  // next-directory field, or the header's when there is no directory.
  std::uint64_t lastLinkAt = 0;
  // True when every directory lies inside the file and the chain ends with a
  // zero offset, without a loop.
  bool complete = false;
};

// Follows the directory chain of a TIFF, to its end or for its first `upTo`
// directories; nothing when the header is not one.
std::optional<TiffChain> readTiffChain(const ByteSource& file,
                                       std::size_t upTo = static_cast<std::size_t>(-1));

// What each directory of the chain declares, page by page, up to the first
// whose fields cannot be read.
std::vector<DeclaredSize> declaredTiffSizes(const ByteSource& file, const TiffChain& chain);

// Photometric interpretations, as a directory stores them.
constexpr std::uint16_t kMinIsWhite = 0;
constexpr std::uint16_t kMinIsBlack = 1;
constexpr std::uint16_t kRgb = 2;
constexpr std::uint16_t kPalette = 3;
constexpr std::uint16_t kSeparated = 5;
constexpr std::uint16_t kLogLuv = 32845;

// What each directory of the chain says of how its samples are stored, page
// by page, up to `upTo` pages or the first whose fields cannot be read.
struct TiffPageCoding {
  DeclaredSize declared;
  bool declaresSamplesPerPixel = false;
  std::uint16_t compression = 1;  // none, as when the field is absent
  std::optional<std::uint16_t> photometric;
  std::uint16_t samplesPerPixel = 1;
  std::uint16_t bitsPerSample = 1;
  std::uint16_t sampleFormat = 1;           // unsigned integers
  std::optional<std::uint16_t> firstExtra;  // what the first extra sample is
  std::uint16_t inkSet = 1;                 // CMYK
  // Red, then green, then blue entries, of a page of up to 8 bits per sample.
  std::vector<std::uint16_t> colourMap;
};
std::vector<TiffPageCoding> tiffPageCodings(const ByteSource& file, const TiffChain& chain,
                                            std::size_t upTo);

// The file as a TIFF of directory `page` of the chain alone: the header links
// to it and its own link ends the chain, every other byte stays where it
// stands, so that each offset in it still holds and a reader of its first
// page reads that directory and no other.
Splice tiffPageAlone(const ByteSource& file, const TiffChain& chain, std::size_t page);

// A one-page TIFF holding the first page of `file` as it is: every field, its
// strips or tiles as stored, its byte order and offset size; only the strips'
// offsets are new. Nothing where the page cannot be moved (buildTiffAppendix).
std::optional<Bytes> tiffPageCopy(const ByteSource& file);

// The directory at `offset` without its entries of `tag`, as many bytes long
// as the directory it stands for: the entries kept, the link to the next
// directory, then zeros, so that every offset in the file stays true.
// Nothing when the directory holds no such entry or cannot be read.
std::optional<Bytes> tiffDirectoryWithout(const ByteSource& file, const TiffFormat& format,
                                          std::uint64_t offset, std::uint16_t tag);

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

// Bytes to write over a file's own at `at`, or after its end.
struct ByteEdit {
  std::uint64_t at = 0;
  Bytes bytes;
};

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
