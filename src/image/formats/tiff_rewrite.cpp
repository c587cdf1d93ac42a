#include "image/formats/tiff_rewrite.h"

#include <algorithm>
#include <limits>

namespace imbrix {

namespace {

constexpr std::uint16_t kShortType = 3;

// Fields whose values are offsets into their own file, other than the strip
// and tile offsets, which are moved: sub-directories, the old-style JPEG
// stream, the EXIF, GPS and interoperability directories.
bool pointsIntoItsFile(std::uint16_t tag, std::uint16_t type) {
  return type == 13 || type == 18 || tag == 330 || tag == 513 || tag == 34665 || tag == 34853 ||
         tag == 40965;
}

// The value bytes of a field read in `from` order, rewritten in `to` order.
Bytes reordered(const TiffField& field, const TiffFormat& from, const TiffFormat& to) {
  Bytes bytes = field.value;
  const unsigned size = tiffUnitSize(field.type);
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

// Where a page's strips, or its tiles, are stored.
struct StoredStrips {
  const TiffField* offsetsField = nullptr;
  std::vector<std::uint64_t> offsets;
  std::vector<std::uint64_t> counts;
};

std::optional<StoredStrips> storedStrips(const std::vector<TiffField>& fields,
                                         const TiffFormat& format) {
  const bool tiled = findTiffField(fields, kTagTileOffsets) != nullptr;
  StoredStrips strips;
  strips.offsetsField = findTiffField(fields, tiled ? kTagTileOffsets : kTagStripOffsets);
  const TiffField* countsField =
      findTiffField(fields, tiled ? kTagTileByteCounts : kTagStripByteCounts);
  if (strips.offsetsField == nullptr || countsField == nullptr) return std::nullopt;
  strips.offsets = tiffUnsignedValues(*strips.offsetsField, format);
  strips.counts = tiffUnsignedValues(*countsField, format);
  if (strips.offsets.size() != strips.counts.size()) return std::nullopt;
  return strips;
}

// Appends the strips to `bytes`, which start at `end` in the file they go
// into, each sample of `reversedSampleBytes` reversed where that is over 1;
// where each strip now lies, or nothing when one is not inside the page.
std::optional<std::vector<std::uint64_t>> moveStrips(const ByteSource& page,
                                                     const StoredStrips& strips,
                                                     unsigned reversedSampleBytes,
                                                     std::uint64_t end, Bytes& bytes) {
  std::vector<std::uint64_t> moved;
  Bytes strip;
  for (std::size_t i = 0; i < strips.offsets.size(); ++i) {
    if (!page.readInto(strips.offsets[i], strips.counts[i], strip)) return std::nullopt;
    if (reversedSampleBytes > 1) reverseSamples(strip, reversedSampleBytes);
    moved.push_back(end + bytes.size());
    bytes.insert(bytes.end(), strip.begin(), strip.end());
  }
  return moved;
}

// The directory of the fields at `at`, then the values too long to stand in
// its entries, laid out for `target`; the strip or tile offsets those of
// `moved`. Nothing when a field cannot be written there.
std::optional<Bytes> directoryAt(std::uint64_t at, const std::vector<TiffField>& fields,
                                 const TiffFormat& source, const TiffFormat& target,
                                 const TiffField& offsetsField,
                                 const std::vector<std::uint64_t>& moved) {
  const TiffNumbers numbers(target);
  const std::uint64_t directorySize =
      numbers.countSize() + fields.size() * numbers.entrySize() + numbers.offsetSize();
  Bytes directory;
  Bytes values;
  numbers.append(directory, fields.size(), numbers.countSize());
  for (const TiffField& field : fields) {
    if (pointsIntoItsFile(field.tag, field.type)) return std::nullopt;
    if (!target.bigTiff && (field.type == kTypeLong8 || field.type > 16)) return std::nullopt;
    TiffField written{field.tag, field.type, field.count, {}};
    if (&field == &offsetsField) {
      written.type = target.bigTiff ? kTypeLong8 : kTypeLong;
      for (const std::uint64_t offset : moved) {
        numbers.append(written.value, offset, tiffUnitSize(written.type));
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
      numbers.append(directory, at + directorySize + values.size(), numbers.offsetSize());
      values.insert(values.end(), written.value.begin(), written.value.end());
      padToWord(values, 0);
    }
  }
  numbers.append(directory, 0, numbers.offsetSize());
  directory.insert(directory.end(), values.begin(), values.end());
  return directory;
}

// Inserts an entry of one SHORT value, or of a count of SHORT values stored
// at `value`, among the directory's entries, in ascending order of tags as
// the format asks.
void insertShortEntry(Bytes& entries, const TiffNumbers& numbers, std::uint16_t tag,
                      std::uint64_t valueCount, std::uint64_t value) {
  Bytes entry;
  numbers.append(entry, tag, 2);
  numbers.append(entry, kTypeShort, 2);
  numbers.append(entry, valueCount, numbers.offsetSize());
  numbers.append(entry, value, valueCount == 1 ? 2 : numbers.offsetSize());
  entry.resize(numbers.entrySize(), 0);
  std::uint64_t before = 0;
  while (before < entries.size() / numbers.entrySize() &&
         numbers.get(&entries[before * numbers.entrySize()], 2) < tag) {
    ++before;
  }
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(before * numbers.entrySize()),
                 entry.begin(), entry.end());
}

// A grey ramp as a colour map, red, green and blue alike, dark to light as
// the photometric interpretation shows the levels.
void appendGreyRamp(Bytes& bytes, const TiffNumbers& numbers, std::uint64_t photometric) {
  for (unsigned channel = 0; channel < 3; ++channel) {
    for (unsigned level = 0; level < 256; ++level) {
      const unsigned shown = photometric == kMinIsWhite ? 255 - level : level;
      numbers.append(bytes, std::uint64_t{shown} * 257, 2);
    }
  }
}

}  // namespace

std::optional<TiffAppendix> buildTiffAppendix(const ByteSource& page, const TiffFormat& target,
                                              std::uint64_t end) {
  const std::optional<TiffChain> pageChain = readTiffChain(page);
  if (!pageChain || pageChain->directories.empty()) return std::nullopt;
  const TiffFormat& source = pageChain->format;
  const std::optional<std::vector<TiffField>> fields =
      readTiffFields(page, source, pageChain->directories.front());
  if (!fields) return std::nullopt;
  const std::optional<StoredStrips> strips = storedStrips(*fields, source);
  if (!strips) return std::nullopt;

  const unsigned bitsPerSample =
      static_cast<unsigned>(firstTiffValue(*fields, kTagBitsPerSample, source, 1));
  const bool reverse = source.bigEndian != target.bigEndian && bitsPerSample > 8;
  if (reverse &&
      (firstTiffValue(*fields, kTagCompression, source, 1) != 1 || bitsPerSample % 8 != 0)) {
    return std::nullopt;
  }

  TiffAppendix appendix;
  padToWord(appendix.bytes, end);
  const std::optional<std::vector<std::uint64_t>> moved =
      moveStrips(page, *strips, reverse ? bitsPerSample / 8 : 1, end, appendix.bytes);
  if (!moved) return std::nullopt;
  padToWord(appendix.bytes, end);
  appendix.directoryOffset = end + appendix.bytes.size();
  const std::optional<Bytes> directory =
      directoryAt(appendix.directoryOffset, *fields, source, target, *strips->offsetsField, *moved);
  if (!directory) return std::nullopt;
  appendix.bytes.insert(appendix.bytes.end(), directory->begin(), directory->end());
  if (end + appendix.bytes.size() > TiffNumbers(target).maxOffset()) return std::nullopt;
  return appendix;
}

Splice tiffPageAlone(const ByteSource& file, const TiffChain& chain, std::size_t page) {
  const TiffNumbers numbers(chain.format);
  const std::uint64_t directory = chain.directories[page];
  std::uint8_t countBytes[8];
  file.read(directory, countBytes, numbers.countSize());
  const std::uint64_t linkAt = directory + numbers.countSize() +
                               numbers.get(countBytes, numbers.countSize()) * numbers.entrySize();
  const std::uint64_t headerEnd = numbers.headerSize();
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
  const TiffNumbers numbers(chain->format);
  std::optional<TiffAppendix> page = buildTiffAppendix(file, chain->format, numbers.headerSize());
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
  const std::optional<std::vector<TiffField>> fields = readTiffFields(
      file, format, offset, {kTagPhotometric, kTagSamplesPerPixel, kTagExtraSamples, kTagColorMap});
  if (!fields || findTiffField(*fields, kTagExtraSamples) != nullptr ||
      firstTiffValue(*fields, kTagSamplesPerPixel, format, 1) != 2) {
    return {};
  }
  const std::uint64_t photometric = firstTiffValue(*fields, kTagPhotometric, format, 2);
  const bool grey = photometric == kMinIsWhite || photometric == kMinIsBlack;
  if (!grey && photometric != kPalette) return {};
  if (grey && findTiffField(*fields, kTagColorMap) != nullptr) return {};

  // The entries are copied as they stand: their values stay where they are.
  const TiffNumbers numbers(format);
  std::optional<Bytes> entries = readTiffEntries(file, numbers, offset);
  if (!entries) return {};
  const std::uint64_t count = entries->size() / numbers.entrySize();
  if (!format.bigTiff && count + 2 > std::numeric_limits<std::uint16_t>::max()) return {};
  Bytes link;
  if (!file.readInto(offset + numbers.countSize() + entries->size(), numbers.offsetSize(), link)) {
    return {};
  }

  ByteEdit appended{file.size(), {}};
  padToWord(appended.bytes, file.size());
  // A grey image with transparency is written as the 8-bit image it is, its
  // palette the grey ramp: one that reads back as grey and alpha would come
  // back as a 32-bit image.
  if (grey) {
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint8_t* entry = &(*entries)[i * numbers.entrySize()];
      if (numbers.get(entry, 2) == kTagPhotometric) {
        numbers.put(entry + 4 + numbers.offsetSize(), kPalette, 2);
      }
    }
    insertShortEntry(*entries, numbers, kTagColorMap, std::uint64_t{3} * 256,
                     file.size() + appended.bytes.size());
    appendGreyRamp(appended.bytes, numbers, photometric);
  }
  insertShortEntry(*entries, numbers, kTagExtraSamples, 1, 2);  // unassociated alpha

  const std::uint64_t directoryAt = file.size() + appended.bytes.size();
  numbers.append(appended.bytes, entries->size() / numbers.entrySize(), numbers.countSize());
  appended.bytes.insert(appended.bytes.end(), entries->begin(), entries->end());
  appended.bytes.insert(appended.bytes.end(), link.begin(), link.end());
  if (file.size() + appended.bytes.size() > numbers.maxOffset()) return {};
  return {std::move(appended), {numbers.headerLinkAt(), tiffOffsetBytes(format, directoryAt)}};
}

std::optional<Bytes> tiffDirectoryEdited(const ByteSource& file, const TiffFormat& format,
                                         std::uint64_t offset, std::uint16_t dropped,
                                         TiffShortField added) {
  const TiffNumbers numbers(format);
  const std::optional<Bytes> entries = readTiffEntries(file, numbers, offset);
  Bytes link;
  if (!entries ||
      !file.readInto(offset + numbers.countSize() + entries->size(), numbers.offsetSize(), link)) {
    return std::nullopt;
  }
  Bytes newEntry(numbers.entrySize(), 0);
  numbers.put(newEntry.data(), added.tag, 2);
  numbers.put(newEntry.data() + 2, kShortType, 2);
  numbers.put(newEntry.data() + 4, 1, numbers.offsetSize());
  numbers.put(newEntry.data() + numbers.entrySize() - numbers.inlineSize(), added.value, 2);

  // A field the directory holds already is kept as it stands.
  bool addedPlaced = false;
  for (std::size_t at = 0; at < entries->size(); at += numbers.entrySize()) {
    if (numbers.get(&(*entries)[at], 2) == added.tag) addedPlaced = true;
  }
  bool changed = false;
  Bytes kept;
  for (std::size_t at = 0; at < entries->size(); at += numbers.entrySize()) {
    const auto entry = entries->begin() + static_cast<std::ptrdiff_t>(at);
    const auto tag = static_cast<std::uint16_t>(numbers.get(&*entry, 2));
    if (!addedPlaced && tag > added.tag) {
      kept.insert(kept.end(), newEntry.begin(), newEntry.end());
      addedPlaced = changed = true;
    }
    if (tag == dropped) {
      changed = true;
      continue;
    }
    kept.insert(kept.end(), entry, entry + numbers.entrySize());
  }
  if (!addedPlaced) {
    kept.insert(kept.end(), newEntry.begin(), newEntry.end());
    changed = true;
  }
  if (!changed) return std::nullopt;
  Bytes directory;
  numbers.append(directory, kept.size() / numbers.entrySize(), numbers.countSize());
  directory.insert(directory.end(), kept.begin(), kept.end());
  directory.insert(directory.end(), link.begin(), link.end());
  return directory;
}

Bytes tiffOffsetBytes(const TiffFormat& format, std::uint64_t offset) {
  Bytes bytes;
  const TiffNumbers numbers(format);
  numbers.append(bytes, offset, numbers.offsetSize());
  return bytes;
}

}  // namespace imbrix
