#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/formats/byte_source.h"
#include "image/formats/declared_size.h"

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

// Tags of the fields the tool reads or rewrites.
constexpr std::uint16_t kTagImageWidth = 256;
constexpr std::uint16_t kTagImageLength = 257;
constexpr std::uint16_t kTagBitsPerSample = 258;
constexpr std::uint16_t kTagCompression = 259;
constexpr std::uint16_t kTagPhotometric = 262;
constexpr std::uint16_t kTagStripOffsets = 273;
constexpr std::uint16_t kTagSamplesPerPixel = 277;
constexpr std::uint16_t kTagStripByteCounts = 279;
constexpr std::uint16_t kTagColorMap = 320;
constexpr std::uint16_t kTagTileOffsets = 324;
constexpr std::uint16_t kTagTileByteCounts = 325;
constexpr std::uint16_t kTagInkSet = 332;
constexpr std::uint16_t kTagExtraSamples = 338;
constexpr std::uint16_t kTagSampleFormat = 339;

// Field types whose values the tool writes.
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeLong8 = 16;

// Photometric interpretations, as a directory stores them.
constexpr std::uint16_t kMinIsWhite = 0;
constexpr std::uint16_t kMinIsBlack = 1;
constexpr std::uint16_t kRgb = 2;
constexpr std::uint16_t kPalette = 3;
constexpr std::uint16_t kSeparated = 5;
constexpr std::uint16_t kLogLuv = 32845;

// Sample formats.
constexpr std::uint16_t kUnsignedSamples = 1;
constexpr std::uint16_t kSignedSamples = 2;

// Numbers and offsets as a TIFF of `format` stores them.
class TiffNumbers {
 public:
  explicit TiffNumbers(const TiffFormat& format) : format_(format) {}

  std::uint64_t get(const std::uint8_t* bytes, unsigned size) const;
  void put(std::uint8_t* bytes, std::uint64_t value, unsigned size) const;
  void append(Bytes& bytes, std::uint64_t value, unsigned size) const;

  unsigned offsetSize() const { return format_.bigTiff ? 8 : 4; }
  unsigned countSize() const { return format_.bigTiff ? 8 : 2; }  // of a directory's entries
  unsigned entrySize() const { return format_.bigTiff ? 20 : 12; }
  unsigned inlineSize() const { return offsetSize(); }
  // Where the header stores the first directory's offset.
  std::uint64_t headerLinkAt() const { return format_.bigTiff ? 8 : 4; }
  std::uint64_t headerSize() const { return headerLinkAt() + offsetSize(); }
  std::uint64_t maxOffset() const;

 private:
  TiffFormat format_;
};

// Bytes of one value of a field type, in units that the byte order reverses
// (a rational is two four-byte numbers); 0 for a type this reader does not
// know.
unsigned tiffUnitSize(std::uint16_t type);

struct TiffField {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint64_t count;
  Bytes value;  // in the byte order of the file it was read from
};

// The entries of the directory at `offset`, as stored; nothing when they do
// not lie inside the file.
std::optional<Bytes> readTiffEntries(const ByteSource& file, const TiffNumbers& numbers,
                                     std::uint64_t offset);

// The fields of the directory at `offset`, or of those among them that
// `wanted` names, their values read from wherever they are stored; nothing
// when any of it lies outside the file or a type is unknown.
std::optional<std::vector<TiffField>> readTiffFields(const ByteSource& file,
                                                     const TiffFormat& format, std::uint64_t offset,
                                                     const std::vector<std::uint16_t>& wanted = {});

const TiffField* findTiffField(const std::vector<TiffField>& fields, std::uint16_t tag);

// The field's values as unsigned numbers; empty for a type that is not one.
std::vector<std::uint64_t> tiffUnsignedValues(const TiffField& field, const TiffFormat& format);

// The first value of the field, or `absent` where there is no such field.
std::uint64_t firstTiffValue(const std::vector<TiffField>& fields, std::uint16_t tag,
                             const TiffFormat& format, std::uint64_t absent);

// What a directory of the chain declares and says of how its samples are
// stored.
struct TiffPageCoding {
  DeclaredSize declared;
  // False where only the declared size could be read: a field that says how
  // the samples are stored lies outside the file, and the rest below means
  // nothing.
  bool codingRead = true;
  bool declaresSamplesPerPixel = false;
  std::uint16_t compression = 1;  // none, as when the field is absent
  std::optional<std::uint16_t> photometric;
  std::uint16_t samplesPerPixel = 1;
  std::uint16_t bitsPerSample = 1;
  std::uint16_t sampleFormat = kUnsignedSamples;
  std::optional<std::uint16_t> firstExtra;  // what the first extra sample is
  std::uint16_t inkSet = 1;                 // CMYK
  // Red, then green, then blue entries, of a page of up to 8 bits per sample.
  std::vector<std::uint16_t> colourMap;
};

// Each directory of the chain read once, page by page, up to `upTo` pages or
// the first whose declared size cannot be read.
std::vector<TiffPageCoding> readTiffPageCodings(const ByteSource& file, const TiffChain& chain,
                                                std::size_t upTo = static_cast<std::size_t>(-1));

}  // namespace imbrix
