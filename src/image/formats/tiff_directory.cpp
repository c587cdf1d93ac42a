/*
 * Reads the directory chain and the fields of a classic or BigTIFF file. readTiffChain checks the
 * header and follows the next-directory offsets. readTiffFields decodes a directory's entries and
 * fetches values stored inline or elsewhere, and readTiffPageCodings reduces each directory to the
 * size and storage facts a page declares. TiffNumbers carries the byte order and the offset and
 * count widths through all of it, and the value lookups turn absent or non-integer fields into a
 * value the caller gives.
 */
#include "image/formats/tiff_directory.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace imbrix {

namespace {

// Types 5 and 10 get 8 bytes a value here, since tiffUnitSize gives them 0.
unsigned valueSize(std::uint16_t type) { return type == 5 || type == 10 ? 8 : tiffUnitSize(type); }

// The smaller set, read again when a coding field fails, so that the declared size is still
// judged.
const std::vector<std::uint16_t> kSizeTags = {kTagImageWidth, kTagImageLength, kTagBitsPerSample,
                                              kTagSamplesPerPixel};
const std::vector<std::uint16_t> kCodingTags = {
    kTagImageWidth,    kTagImageLength,  kTagCompression,  kTagPhotometric, kTagSamplesPerPixel,
    kTagBitsPerSample, kTagSampleFormat, kTagExtraSamples, kTagInkSet,      kTagColorMap};

DeclaredSize declaredSize(const std::vector<TiffField>& fields, const TiffFormat& format) {
  const auto value = [&](std::uint16_t tag, std::uint64_t absent) {
    // Values above the range of unsigned are clamped to its maximum.
    return static_cast<unsigned>(std::min<std::uint64_t>(
        firstTiffValue(fields, tag, format, absent), std::numeric_limits<unsigned>::max()));
  };
  DeclaredSize size;
  size.width = value(kTagImageWidth, 0);
  size.height = value(kTagImageLength, 0);
  // The product is formed in 64 bits and then clamped: 8 bits by 3 samples gives 24, and both
  // fields absent give 1.
  size.bitsPerPixel = static_cast<unsigned>(std::min<std::uint64_t>(
      std::uint64_t{value(kTagBitsPerSample, 1)} * value(kTagSamplesPerPixel, 1),
      std::numeric_limits<unsigned>::max()));
  return size;
}

TiffPageCoding codingOf(const std::vector<TiffField>& fields, const TiffFormat& format) {
  const auto shortValue = [&](std::uint16_t tag, std::uint16_t absent) {
    return static_cast<std::uint16_t>(firstTiffValue(fields, tag, format, absent));
  };
  TiffPageCoding coding;
  coding.declared = declaredSize(fields, format);
  // Presence is kept apart, since an absent field reads as 1, the same as one declared as 1.
  coding.declaresSamplesPerPixel = findTiffField(fields, kTagSamplesPerPixel) != nullptr;
  coding.compression = shortValue(kTagCompression, 1);
  // Left empty when the field is absent, rather than taking kMinIsWhite's 0.
  if (findTiffField(fields, kTagPhotometric) != nullptr) {
    coding.photometric = shortValue(kTagPhotometric, 0);
  }
  coding.samplesPerPixel = shortValue(kTagSamplesPerPixel, 1);
  coding.bitsPerSample = shortValue(kTagBitsPerSample, 1);
  coding.sampleFormat = shortValue(kTagSampleFormat, kUnsignedSamples);
  if (findTiffField(fields, kTagExtraSamples) != nullptr) {
    coding.firstExtra = shortValue(kTagExtraSamples, 0);
  }
  coding.inkSet = shortValue(kTagInkSet, 1);
  const TiffField* colourMap = findTiffField(fields, kTagColorMap);
  // The map is kept only for pages of up to 8 bits per sample, and its values are cut to 16 bits.
  if (colourMap != nullptr && coding.bitsPerSample <= 8) {
    for (const std::uint64_t entry : tiffUnsignedValues(*colourMap, format)) {
      coding.colourMap.push_back(static_cast<std::uint16_t>(entry));
    }
  }
  return coding;
}

}  // namespace

std::uint64_t TiffNumbers::get(const std::uint8_t* bytes, unsigned size) const {
  std::uint64_t value = 0;
  for (unsigned i = 0; i < size; ++i) {
    // Big-endian takes the first byte as the highest: bytes 01 02 give 0x0102, and little-endian
    // gives 0x0201.
    const unsigned shift = 8 * (format_.bigEndian ? size - 1 - i : i);
    value |= std::uint64_t{bytes[i]} << shift;
  }
  return value;
}

void TiffNumbers::put(std::uint8_t* bytes, std::uint64_t value, unsigned size) const {
  for (unsigned i = 0; i < size; ++i) {
    const unsigned shift = 8 * (format_.bigEndian ? size - 1 - i : i);
    // Only the low `size` bytes of the value are written; any higher bits are dropped.
    bytes[i] = static_cast<std::uint8_t>(value >> shift);
  }
}

void TiffNumbers::append(Bytes& bytes, std::uint64_t value, unsigned size) const {
  bytes.resize(bytes.size() + size);
  put(&bytes[bytes.size() - size], value, size);
}

std::uint64_t TiffNumbers::maxOffset() const {
  // A classic TIFF's offsets are 32-bit.
  return format_.bigTiff ? std::numeric_limits<std::uint64_t>::max()
                         : std::numeric_limits<std::uint32_t>::max();
}

unsigned tiffUnitSize(std::uint16_t type) {
  // Types 5 and 10 fall to the default of 0, as does any unknown type.
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7: return 1;
    case 3:
    case 8: return 2;
    case 4:
    case 9:
    case 11:
    case 13: return 4;
    case 12:
    case 16:
    case 17:
    case 18: return 8;
    default: return 0;
  }
}

std::optional<TiffChain> readTiffChain(const ByteSource& file, std::size_t upTo) {
  std::uint8_t header[16];
  // Eight bytes hold a classic header; a BigTIFF's other eight are read below.
  if (!file.read(0, header, 8)) return std::nullopt;
  TiffChain chain;
  if (header[0] == 'M' && header[1] == 'M') {
    chain.format.bigEndian = true;
  } else if (header[0] != 'I' || header[1] != 'I') {
    return std::nullopt;
  }
  TiffNumbers numbers(chain.format);
  // 42 marks a classic TIFF and 43 a BigTIFF.
  const std::uint64_t version = numbers.get(header + 2, 2);
  if (version == 43) {
    chain.format.bigTiff = true;
    // TiffNumbers holds its own copy of the format, so it is rebuilt once the flag is set.
    numbers = TiffNumbers(chain.format);
    // Offsets of 8 bytes, and two bytes that must be 0.
    if (!file.read(8, header + 8, 8) || numbers.get(header + 4, 2) != 8 ||
        numbers.get(header + 6, 2) != 0) {
      return std::nullopt;
    }
  } else if (version != 42) {
    return std::nullopt;
  }
  // With no directory, the chain ends at the header's own link.
  chain.lastLinkAt = numbers.headerLinkAt();
  // The first offset lies at byte 4 (4 bytes) or at byte 8 (8 bytes), both within the 16 bytes
  // read.
  std::uint64_t next = numbers.get(header + chain.lastLinkAt, numbers.offsetSize());
  std::unordered_set<std::uint64_t> seen;
  std::uint8_t bytes[8];
  while (next != 0) {
    // Stopping at upTo leaves complete false.
    if (chain.directories.size() == upTo) return chain;
    // An offset inside the header, or one already visited, ends the chain, so a loop stops here.
    if (next < numbers.headerSize() || !seen.insert(next).second) return chain;
    if (!file.read(next, bytes, numbers.countSize())) return chain;
    const std::uint64_t entries = numbers.get(bytes, numbers.countSize());
    if (entries > file.size()) return chain;
    // A classic directory at 8 with 3 entries has its link at 8 + 2 + 3 × 12 = 46.
    const std::uint64_t linkAt = next + numbers.countSize() + entries * numbers.entrySize();
    if (!file.contains(next, linkAt - next)) return chain;
    chain.directories.push_back(next);
    chain.lastLinkAt = linkAt;
    // libtiff reads a directory whose link runs past the file's end as the
    // last page, so it is one: its declared size is judged like any other.
    if (!file.read(linkAt, bytes, numbers.offsetSize())) return chain;
    next = numbers.get(bytes, numbers.offsetSize());
  }
  // Reached only on a zero link.
  chain.complete = true;
  return chain;
}

std::optional<Bytes> readTiffEntries(const ByteSource& file, const TiffNumbers& numbers,
                                     std::uint64_t offset) {
  std::uint8_t countBytes[8];
  if (!file.read(offset, countBytes, numbers.countSize())) return std::nullopt;
  const std::uint64_t count = numbers.get(countBytes, numbers.countSize());
  Bytes entries;
  // A count above the file's size is refused before count × entrySize is formed.
  if (count > file.size() ||
      !file.readInto(offset + numbers.countSize(), count * numbers.entrySize(), entries)) {
    return std::nullopt;
  }
  return entries;
}

std::optional<std::vector<TiffField>> readTiffFields(const ByteSource& file,
                                                     const TiffFormat& format, std::uint64_t offset,
                                                     const std::vector<std::uint16_t>& wanted) {
  const TiffNumbers numbers(format);
  const std::optional<Bytes> entries = readTiffEntries(file, numbers, offset);
  if (!entries) return std::nullopt;
  const std::uint64_t count = entries->size() / numbers.entrySize();
  std::vector<TiffField> fields;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &(*entries)[i * numbers.entrySize()];
    TiffField field;
    field.tag = static_cast<std::uint16_t>(numbers.get(entry, 2));
    // An empty `wanted` keeps every field.
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), field.tag) == wanted.end()) {
      continue;
    }
    field.type = static_cast<std::uint16_t>(numbers.get(entry + 2, 2));
    // The count takes 4 bytes, or 8 in a BigTIFF, and the value field follows it.
    field.count = numbers.get(entry + 4, numbers.offsetSize());
    const std::uint8_t* valueField = entry + 4 + numbers.offsetSize();
    const unsigned size = valueSize(field.type);
    // An unknown type fails the whole directory, and the count is bounded so that count × size
    // cannot exceed the file's size.
    if (size == 0 || field.count > file.size() / size) return std::nullopt;
    const std::uint64_t length = field.count * size;
    // Values of up to 4 bytes (8 in a BigTIFF) lie in the entry itself: two SHORTs do in a classic
    // file, while three are read from the stored offset.
    if (length <= numbers.inlineSize()) {
      field.value.assign(valueField, valueField + length);
    } else if (!file.readInto(numbers.get(valueField, numbers.offsetSize()), length, field.value)) {
      return std::nullopt;
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

const TiffField* findTiffField(const std::vector<TiffField>& fields, std::uint16_t tag) {
  for (const TiffField& field : fields) {
    // The first field with the tag wins.
    if (field.tag == tag) return &field;
  }
  return nullptr;
}

std::vector<std::uint64_t> tiffUnsignedValues(const TiffField& field, const TiffFormat& format) {
  std::vector<std::uint64_t> values;
  // Other types give no values, so firstTiffValue falls back to `absent` for them.
  if (field.type != kTypeShort && field.type != kTypeLong && field.type != kTypeLong8) {
    return values;
  }
  const TiffNumbers numbers(format);
  const unsigned size = tiffUnitSize(field.type);
  // field.value must hold count values, as readTiffFields leaves it.
  for (std::uint64_t i = 0; i < field.count; ++i) {
    values.push_back(numbers.get(&field.value[i * size], size));
  }
  return values;
}

std::uint64_t firstTiffValue(const std::vector<TiffField>& fields, std::uint16_t tag,
                             const TiffFormat& format, std::uint64_t absent) {
  const TiffField* field = findTiffField(fields, tag);
  if (field == nullptr) return absent;
  const std::vector<std::uint64_t> values = tiffUnsignedValues(*field, format);
  return values.empty() ? absent : values.front();
}

std::vector<TiffPageCoding> readTiffPageCodings(const ByteSource& file, const TiffChain& chain,
                                                std::size_t upTo) {
  std::vector<TiffPageCoding> codings;
  for (const std::uint64_t offset : chain.directories) {
    if (codings.size() == upTo) break;
    const std::optional<std::vector<TiffField>> fields =
        readTiffFields(file, chain.format, offset, kCodingTags);
    if (fields) {
      codings.push_back(codingOf(*fields, chain.format));
      continue;
    }
    // A damaged field of the coding hides nothing of the declared size,
    // which is judged all the same.
    const std::optional<std::vector<TiffField>> sizeFields =
        readTiffFields(file, chain.format, offset, kSizeTags);
    // When the size fields cannot be read either, the list ends here and no later page is read.
    if (!sizeFields) break;
    TiffPageCoding sizeOnly;
    sizeOnly.declared = declaredSize(*sizeFields, chain.format);
    // With codingRead false, the other members keep their defaults.
    sizeOnly.codingRead = false;
    codings.push_back(std::move(sizeOnly));
  }
  return codings;
}

}  // namespace imbrix
