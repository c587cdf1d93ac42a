#include "image/formats/tiff_directory.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace imbrix {

namespace {

constexpr std::uint16_t kImageWidth = 256;
constexpr std::uint16_t kImageLength = 257;
constexpr std::uint16_t kBitsPerSample = 258;
constexpr std::uint16_t kCompression = 259;
constexpr std::uint16_t kPhotometric = 262;
constexpr std::uint16_t kStripOffsets = 273;
constexpr std::uint16_t kSamplesPerPixel = 277;
constexpr std::uint16_t kStripByteCounts = 279;
constexpr std::uint16_t kColorMap = 320;
constexpr std::uint16_t kTileOffsets = 324;
constexpr std::uint16_t kTileByteCounts = 325;
constexpr std::uint16_t kInkSet = 332;
constexpr std::uint16_t kExtraSamples = 338;
constexpr std::uint16_t kSampleFormat = 339;

constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeLong8 = 16;

// Fields whose values are offsets into their own file, other than the strip
// and tile offsets, which are moved: sub-directories, the old-style JPEG
// stream, the EXIF, GPS and interoperability directories.
bool pointsIntoItsFile(std::uint16_t tag, std::uint16_t type) {
  return type == 13 || type == 18 || tag == 330 || tag == 513 || tag == 34665 || tag == 34853 ||
         tag == 40965;
}

// Bytes of one value of a field type, in units that the byte order reverses
// (a rational is two four-byte numbers); 0 for a type this reader does not
// know.
unsigned unitSize(std::uint16_t type) {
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

unsigned valueSize(std::uint16_t type) { return type == 5 || type == 10 ? 8 : unitSize(type); }

class Numbers {
 public:
  explicit Numbers(const TiffFormat& format) : format_(format) {}

  std::uint64_t get(const std::uint8_t* bytes, unsigned size) const {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) {
      const unsigned shift = 8 * (format_.bigEndian ? size - 1 - i : i);
      value |= std::uint64_t{bytes[i]} << shift;
    }
    return value;
  }
  void put(std::uint8_t* bytes, std::uint64_t value, unsigned size) const {
    for (unsigned i = 0; i < size; ++i) {
      const unsigned shift = 8 * (format_.bigEndian ? size - 1 - i : i);
      bytes[i] = static_cast<std::uint8_t>(value >> shift);
    }
  }
  void append(Bytes& bytes, std::uint64_t value, unsigned size) const {
    bytes.resize(bytes.size() + size);
    put(&bytes[bytes.size() - size], value, size);
  }

  unsigned offsetSize() const { return format_.bigTiff ? 8 : 4; }
  unsigned countSize() const { return format_.bigTiff ? 8 : 2; }  // of a directory's entries
  unsigned entrySize() const { return format_.bigTiff ? 20 : 12; }
  unsigned inlineSize() const { return offsetSize(); }
  // Where the header stores the first directory's offset.
  std::uint64_t headerLinkAt() const { return format_.bigTiff ? 8 : 4; }
  std::uint64_t maxOffset() const {
    return format_.bigTiff ? std::numeric_limits<std::uint64_t>::max()
                           : std::numeric_limits<std::uint32_t>::max();
  }

 private:
  TiffFormat format_;
};

struct Field {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint64_t count;
  Bytes value;  // in the byte order of the file it was read from
};

// The entries of the directory at `offset`, as stored; nothing when they do
// not lie inside the file.
std::optional<Bytes> readEntries(const ByteSource& file, const Numbers& numbers,
                                 std::uint64_t offset) {
  std::uint8_t countBytes[8];
  if (!file.read(offset, countBytes, numbers.countSize())) return std::nullopt;
  const std::uint64_t count = numbers.get(countBytes, numbers.countSize());
  Bytes entries;
  if (count > file.size() ||
      !file.readInto(offset + numbers.countSize(), count * numbers.entrySize(), entries)) {
    return std::nullopt;
  }
  return entries;
}

// The fields of the directory at `offset`, or of those among them that
// `wanted` names, their values read from wherever they are stored; nothing
// when any of it lies outside the file or a type is unknown.
std::optional<std::vector<Field>> readFields(const ByteSource& file, const TiffFormat& format,
                                             std::uint64_t offset,
                                             const std::vector<std::uint16_t>& wanted = {}) {
  const Numbers numbers(format);
  const std::optional<Bytes> entries = readEntries(file, numbers, offset);
  if (!entries) return std::nullopt;
  const std::uint64_t count = entries->size() / numbers.entrySize();
  std::vector<Field> fields;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &(*entries)[i * numbers.entrySize()];
    Field field;
    field.tag = static_cast<std::uint16_t>(numbers.get(entry, 2));
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), field.tag) == wanted.end()) {
      continue;
    }
    field.type = static_cast<std::uint16_t>(numbers.get(entry + 2, 2));
    field.count = numbers.get(entry + 4, numbers.offsetSize());
    const std::uint8_t* valueField = entry + 4 + numbers.offsetSize();
    const unsigned size = valueSize(field.type);
    if (size == 0 || field.count > file.size() / size) return std::nullopt;
    const std::uint64_t length = field.count * size;
    if (length <= numbers.inlineSize()) {
      field.value.assign(valueField, valueField + length);
    } else if (!file.readInto(numbers.get(valueField, numbers.offsetSize()), length, field.value)) {
      return std::nullopt;
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

const Field* findField(const std::vector<Field>& fields, std::uint16_t tag) {
  for (const Field& field : fields) {
    if (field.tag == tag) return &field;
  }
  return nullptr;
}

// The field's values as unsigned numbers; empty for a type that is not one.
std::vector<std::uint64_t> unsignedValues(const Field& field, const TiffFormat& format) {
  std::vector<std::uint64_t> values;
  if (field.type != kTypeShort && field.type != kTypeLong && field.type != kTypeLong8) {
    return values;
  }
  const Numbers numbers(format);
  const unsigned size = unitSize(field.type);
  for (std::uint64_t i = 0; i < field.count; ++i) {
    values.push_back(numbers.get(&field.value[i * size], size));
  }
  return values;
}

std::uint64_t firstValue(const std::vector<Field>& fields, std::uint16_t tag,
                         const TiffFormat& format, std::uint64_t absent) {
  const Field* field = findField(fields, tag);
  if (field == nullptr) return absent;
  const std::vector<std::uint64_t> values = unsignedValues(*field, format);
  return values.empty() ? absent : values.front();
}

// The value bytes of a field read in `from` order, rewritten in `to` order.
Bytes reordered(const Field& field, const TiffFormat& from, const TiffFormat& to) {
  Bytes bytes = field.value;
  const unsigned size = unitSize(field.type);
  if (from.bigEndian != to.bigEndian && size > 1) {
    for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
      std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
  }
  return bytes;
}

void padToWord(Bytes& bytes, std::uint64_t base) {
  if ((base + bytes.size()) % 2 != 0) bytes.push_back(0);
}

// Reverses every sample of uncompressed strips, `sampleBytes` bytes each.
void reverseSamples(Bytes& strip, unsigned sampleBytes) {
  for (std::size_t at = 0; at + sampleBytes <= strip.size(); at += sampleBytes) {
    std::reverse(strip.begin() + static_cast<std::ptrdiff_t>(at),
                 strip.begin() + static_cast<std::ptrdiff_t>(at + sampleBytes));
  }
}

DeclaredSize declaredSize(const std::vector<Field>& fields, const TiffFormat& format) {
  const auto value = [&](std::uint16_t tag, std::uint64_t absent) {
    return static_cast<unsigned>(std::min<std::uint64_t>(firstValue(fields, tag, format, absent),
                                                         std::numeric_limits<unsigned>::max()));
  };
  DeclaredSize size;
  size.width = value(kImageWidth, 0);
  size.height = value(kImageLength, 0);
  size.bitsPerPixel = static_cast<unsigned>(
      std::min<std::uint64_t>(std::uint64_t{value(kBitsPerSample, 1)} * value(kSamplesPerPixel, 1),
                              std::numeric_limits<unsigned>::max()));
  return size;
}

}  // namespace

std::optional<TiffChain> readTiffChain(const ByteSource& file, std::size_t upTo) {
  std::uint8_t header[16];
  if (!file.read(0, header, 8)) return std::nullopt;
  TiffChain chain;
  if (header[0] == 'M' && header[1] == 'M') {
    chain.format.bigEndian = true;
  } else if (header[0] != 'I' || header[1] != 'I') {
    return std::nullopt;
  }
  Numbers numbers(chain.format);
  const std::uint64_t version = numbers.get(header + 2, 2);
  if (version == 43) {
    chain.format.bigTiff = true;
    numbers = Numbers(chain.format);
    // Offsets of 8 bytes, and two bytes that must be 0.
    if (!file.read(8, header + 8, 8) || numbers.get(header + 4, 2) != 8 ||
        numbers.get(header + 6, 2) != 0) {
      return std::nullopt;
    }
  } else if (version != 42) {
    return std::nullopt;
  }
  const std::uint64_t headerSize = numbers.headerLinkAt() + numbers.offsetSize();
  chain.lastLinkAt = numbers.headerLinkAt();
  std::uint64_t next = numbers.get(header + chain.lastLinkAt, numbers.offsetSize());
  std::unordered_set<std::uint64_t> seen;
  std::uint8_t bytes[8];
  while (next != 0) {
    if (chain.directories.size() == upTo) return chain;
    if (next < headerSize || !seen.insert(next).second) return chain;
    if (!file.read(next, bytes, numbers.countSize())) return chain;
    const std::uint64_t entries = numbers.get(bytes, numbers.countSize());
    if (entries > file.size()) return chain;
    const std::uint64_t linkAt = next + numbers.countSize() + entries * numbers.entrySize();
    if (!file.contains(next, linkAt - next)) return chain;
    chain.directories.push_back(next);
    chain.lastLinkAt = linkAt;
    // libtiff reads a directory whose link runs past the file's end as the
    // last page, so it is one: its declared size is judged like any other.
    if (!file.read(linkAt, bytes, numbers.offsetSize())) return chain;
    next = numbers.get(bytes, numbers.offsetSize());
  }
  chain.complete = true;
  return chain;
}

std::vector<DeclaredSize> declaredTiffSizes(const ByteSource& file, const TiffChain& chain) {
  std::vector<DeclaredSize> sizes;
  for (const std::uint64_t offset : chain.directories) {
    const std::optional<std::vector<Field>> fields = readFields(
        file, chain.format, offset, {kImageWidth, kImageLength, kBitsPerSample, kSamplesPerPixel});
    if (!fields) break;
    sizes.push_back(declaredSize(*fields, chain.format));
  }
  return sizes;
}

std::vector<TiffPageCoding> tiffPageCodings(const ByteSource& file, const TiffChain& chain,
                                            std::size_t upTo) {
  std::vector<TiffPageCoding> codings;
  for (const std::uint64_t offset : chain.directories) {
    if (codings.size() == upTo) break;
    const std::optional<std::vector<Field>> fields =
        readFields(file, chain.format, offset,
                   {kImageWidth, kImageLength, kCompression, kPhotometric, kSamplesPerPixel,
                    kBitsPerSample, kSampleFormat, kExtraSamples, kInkSet, kColorMap});
    if (!fields) break;
    const auto shortValue = [&](std::uint16_t tag, std::uint16_t absent) {
      return static_cast<std::uint16_t>(firstValue(*fields, tag, chain.format, absent));
    };
    TiffPageCoding coding;
    coding.declared = declaredSize(*fields, chain.format);
    coding.declaresSamplesPerPixel = findField(*fields, kSamplesPerPixel) != nullptr;
    coding.compression = shortValue(kCompression, 1);
    if (findField(*fields, kPhotometric) != nullptr) {
      coding.photometric = shortValue(kPhotometric, 0);
    }
    coding.samplesPerPixel = shortValue(kSamplesPerPixel, 1);
    coding.bitsPerSample = shortValue(kBitsPerSample, 1);
    coding.sampleFormat = shortValue(kSampleFormat, 1);
    if (findField(*fields, kExtraSamples) != nullptr) {
      coding.firstExtra = shortValue(kExtraSamples, 0);
    }
    coding.inkSet = shortValue(kInkSet, 1);
    const Field* colourMap = findField(*fields, kColorMap);
    if (colourMap != nullptr && coding.bitsPerSample <= 8) {
      for (const std::uint64_t entry : unsignedValues(*colourMap, chain.format)) {
        coding.colourMap.push_back(static_cast<std::uint16_t>(entry));
      }
    }
    codings.push_back(std::move(coding));
  }
  return codings;
}

std::optional<TiffAppendix> buildTiffAppendix(const ByteSource& page, const TiffFormat& target,
                                              std::uint64_t end) {
  const std::optional<TiffChain> pageChain = readTiffChain(page);
  if (!pageChain || pageChain->directories.empty()) return std::nullopt;
  const TiffFormat& source = pageChain->format;
  std::optional<std::vector<Field>> fields =
      readFields(page, source, pageChain->directories.front());
  if (!fields) return std::nullopt;

  const bool tiled = findField(*fields, kTileOffsets) != nullptr;
  const Field* offsetsField = findField(*fields, tiled ? kTileOffsets : kStripOffsets);
  const Field* countsField = findField(*fields, tiled ? kTileByteCounts : kStripByteCounts);
  if (offsetsField == nullptr || countsField == nullptr) return std::nullopt;
  const std::vector<std::uint64_t> offsets = unsignedValues(*offsetsField, source);
  const std::vector<std::uint64_t> counts = unsignedValues(*countsField, source);
  if (offsets.size() != counts.size()) return std::nullopt;

  const unsigned bitsPerSample =
      static_cast<unsigned>(firstValue(*fields, kBitsPerSample, source, 1));
  const bool reverse = source.bigEndian != target.bigEndian && bitsPerSample > 8;
  if (reverse && (firstValue(*fields, kCompression, source, 1) != 1 || bitsPerSample % 8 != 0)) {
    return std::nullopt;
  }

  const Numbers numbers(target);
  TiffAppendix appendix;
  Bytes& bytes = appendix.bytes;
  padToWord(bytes, end);
  std::vector<std::uint64_t> moved;
  Bytes strip;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (!page.readInto(offsets[i], counts[i], strip)) return std::nullopt;
    if (reverse) reverseSamples(strip, bitsPerSample / 8);
    moved.push_back(end + bytes.size());
    bytes.insert(bytes.end(), strip.begin(), strip.end());
  }
  padToWord(bytes, end);

  // The directory, then the values too long to stand in its entries.
  appendix.directoryOffset = end + bytes.size();
  const std::uint64_t directorySize =
      numbers.countSize() + fields->size() * numbers.entrySize() + numbers.offsetSize();
  Bytes directory;
  Bytes values;
  numbers.append(directory, fields->size(), numbers.countSize());
  for (const Field& field : *fields) {
    if (pointsIntoItsFile(field.tag, field.type)) return std::nullopt;
    if (!target.bigTiff && (field.type == kTypeLong8 || field.type > 16)) return std::nullopt;
    Field written{field.tag, field.type, field.count, {}};
    if (&field == offsetsField) {
      written.type = target.bigTiff ? kTypeLong8 : kTypeLong;
      for (const std::uint64_t offset : moved) {
        numbers.append(written.value, offset, unitSize(written.type));
      }
    } else {
      written.value = reordered(field, source, target);
    }
    numbers.append(directory, written.tag, 2);
    numbers.append(directory, written.type, 2);
    numbers.append(directory, written.count, numbers.offsetSize());
    if (written.value.size() <= numbers.inlineSize()) {
      written.value.resize(numbers.inlineSize(), 0);
      directory.insert(directory.end(), written.value.begin(), written.value.end());
    } else {
      numbers.append(directory, appendix.directoryOffset + directorySize + values.size(),
                     numbers.offsetSize());
      values.insert(values.end(), written.value.begin(), written.value.end());
      padToWord(values, 0);
    }
  }
  numbers.append(directory, 0, numbers.offsetSize());
  bytes.insert(bytes.end(), directory.begin(), directory.end());
  bytes.insert(bytes.end(), values.begin(), values.end());
  if (end + bytes.size() > numbers.maxOffset()) return std::nullopt;
  return appendix;
}

Splice tiffPageAlone(const ByteSource& file, const TiffChain& chain, std::size_t page) {
  const Numbers numbers(chain.format);
  const std::uint64_t directory = chain.directories[page];
  std::uint8_t countBytes[8];
  file.read(directory, countBytes, numbers.countSize());
  const std::uint64_t linkAt = directory + numbers.countSize() +
                               numbers.get(countBytes, numbers.countSize()) * numbers.entrySize();
  const std::uint64_t headerEnd = numbers.headerLinkAt() + numbers.offsetSize();
  // The header is made anew rather than read, so that a reader of a page
  // late in a large file never goes back to its start.
  Bytes header(2, chain.format.bigEndian ? 'M' : 'I');
  numbers.append(header, chain.format.bigTiff ? 43 : 42, 2);
  if (chain.format.bigTiff) {
    numbers.append(header, 8, 2);  // the size of an offset
    numbers.append(header, 0, 2);
  }
  Splice alone{ownBytes(std::move(header)), ownBytes(tiffOffsetBytes(chain.format, directory)),
               sourceRange(headerEnd, linkAt - headerEnd),
               ownBytes(tiffOffsetBytes(chain.format, 0))};
  // The last directory's link may run past the end of the file.
  const std::uint64_t afterLink = linkAt + numbers.offsetSize();
  if (afterLink < file.size()) alone.push_back(sourceRange(afterLink, file.size() - afterLink));
  return alone;
}

std::optional<Bytes> tiffPageCopy(const ByteSource& file) {
  const std::optional<TiffChain> chain = readTiffChain(file, 1);
  if (!chain) return std::nullopt;
  const Numbers numbers(chain->format);
  const std::uint64_t headerSize = numbers.headerLinkAt() + numbers.offsetSize();
  std::optional<TiffAppendix> page = buildTiffAppendix(file, chain->format, headerSize);
  if (!page) return std::nullopt;
  Bytes copy;
  file.readInto(0, numbers.headerLinkAt(), copy);
  const Bytes link = tiffOffsetBytes(chain->format, page->directoryOffset);
  copy.insert(copy.end(), link.begin(), link.end());
  copy.insert(copy.end(), page->bytes.begin(), page->bytes.end());
  return copy;
}

std::vector<ByteEdit> declareAlphaSample(const ByteSource& file) {
  const std::optional<TiffChain> chain = readTiffChain(file, 1);
  if (!chain || chain->directories.empty()) return {};
  const TiffFormat& format = chain->format;
  const std::uint64_t offset = chain->directories.front();
  const std::optional<std::vector<Field>> fields =
      readFields(file, format, offset, {kPhotometric, kSamplesPerPixel, kExtraSamples, kColorMap});
  if (!fields || findField(*fields, kExtraSamples) != nullptr ||
      firstValue(*fields, kSamplesPerPixel, format, 1) != 2) {
    return {};
  }
  const std::uint64_t photometric = firstValue(*fields, kPhotometric, format, 2);
  const bool grey = photometric == kMinIsWhite || photometric == kMinIsBlack;
  if (!grey && photometric != kPalette) return {};
  if (grey && findField(*fields, kColorMap) != nullptr) return {};

  // The entries are copied as they stand: their values stay where they are.
  const Numbers numbers(format);
  std::optional<Bytes> stored = readEntries(file, numbers, offset);
  if (!stored) return {};
  Bytes entries = std::move(*stored);
  const std::uint64_t count = entries.size() / numbers.entrySize();
  if (!format.bigTiff && count + 2 > std::numeric_limits<std::uint16_t>::max()) return {};
  Bytes link;
  if (!file.readInto(offset + numbers.countSize() + entries.size(), numbers.offsetSize(), link)) {
    return {};
  }
  const auto entryAt = [&](std::uint64_t index) { return &entries[index * numbers.entrySize()]; };
  // In ascending order of tags, as the format asks.
  const auto addEntry = [&](std::uint16_t tag, std::uint64_t valueCount, std::uint64_t value) {
    Bytes entry;
    numbers.append(entry, tag, 2);
    numbers.append(entry, kTypeShort, 2);
    numbers.append(entry, valueCount, numbers.offsetSize());
    numbers.append(entry, value, valueCount == 1 ? 2 : numbers.offsetSize());
    entry.resize(numbers.entrySize(), 0);
    std::uint64_t before = 0;
    while (before < entries.size() / numbers.entrySize() && numbers.get(entryAt(before), 2) < tag) {
      ++before;
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(before * numbers.entrySize()),
                   entry.begin(), entry.end());
  };

  ByteEdit appended{file.size(), {}};
  padToWord(appended.bytes, file.size());
  // A grey image with transparency is written as the 8-bit image it is, its
  // palette the grey ramp: one that reads back as grey and alpha would come
  // back as a 32-bit image.
  if (grey) {
    for (std::uint64_t i = 0; i < count; ++i) {
      if (numbers.get(entryAt(i), 2) == kPhotometric) {
        numbers.put(entryAt(i) + 4 + numbers.offsetSize(), kPalette, 2);
      }
    }
    addEntry(kColorMap, std::uint64_t{3} * 256, file.size() + appended.bytes.size());
    for (unsigned channel = 0; channel < 3; ++channel) {
      for (unsigned level = 0; level < 256; ++level) {
        const unsigned shown = photometric == kMinIsWhite ? 255 - level : level;
        numbers.append(appended.bytes, std::uint64_t{shown} * 257, 2);
      }
    }
  }
  addEntry(kExtraSamples, 1, 2);  // unassociated alpha

  const std::uint64_t directoryAt = file.size() + appended.bytes.size();
  numbers.append(appended.bytes, entries.size() / numbers.entrySize(), numbers.countSize());
  appended.bytes.insert(appended.bytes.end(), entries.begin(), entries.end());
  appended.bytes.insert(appended.bytes.end(), link.begin(), link.end());
  if (file.size() + appended.bytes.size() > numbers.maxOffset()) return {};
  return {std::move(appended), {numbers.headerLinkAt(), tiffOffsetBytes(format, directoryAt)}};
}

std::optional<Bytes> tiffDirectoryWithout(const ByteSource& file, const TiffFormat& format,
                                          std::uint64_t offset, std::uint16_t tag) {
  const Numbers numbers(format);
  const std::optional<Bytes> entries = readEntries(file, numbers, offset);
  Bytes link;
  if (!entries ||
      !file.readInto(offset + numbers.countSize() + entries->size(), numbers.offsetSize(), link)) {
    return std::nullopt;
  }
  Bytes kept;
  for (std::size_t at = 0; at < entries->size(); at += numbers.entrySize()) {
    const auto entry = entries->begin() + static_cast<std::ptrdiff_t>(at);
    if (numbers.get(&*entry, 2) != tag) kept.insert(kept.end(), entry, entry + numbers.entrySize());
  }
  if (kept.size() == entries->size()) return std::nullopt;
  Bytes directory;
  numbers.append(directory, kept.size() / numbers.entrySize(), numbers.countSize());
  directory.insert(directory.end(), kept.begin(), kept.end());
  directory.insert(directory.end(), link.begin(), link.end());
  directory.resize(numbers.countSize() + entries->size() + numbers.offsetSize(), 0);
  return directory;
}

Bytes tiffOffsetBytes(const TiffFormat& format, std::uint64_t offset) {
  Bytes bytes;
  Numbers(format).append(bytes, offset, Numbers(format).offsetSize());
  return bytes;
}

}  // namespace imbrix
