/*
 * Reads an icon or cursor's directory and what each entry's image data declares, and builds new
 * directories as splices over the file. readIconDirectory checks the header and every 16-byte
 * record, and requires each entry's data to lie after the directory and inside the file. The size,
 * mask and reserved-field readers all start from readIconImageStart, which tells PNG entries from
 * bitmap ones. iconEntryAlone and iconWithEntryAdded return new directory bytes followed by ranges
 * of the original file.
 */
#include "image/formats/icon_directory.h"

#include <cstring>
#include <limits>

#include "image/formats/png_signature.h"

namespace imbrix {

namespace {

// The fields of a bitmap header needed here lie in its first 16 bytes.
constexpr std::size_t kBitmapStartSize = 16;
// Those of a PNG stream's header chunk, which comes first, in its first 26.
constexpr std::size_t kPngStartSize = 26;

// What the library's icon reader takes to come before the mask, whatever the
// header's own size and colour count say.
constexpr std::uint64_t kIconBitmapHeaderSize = 40;
constexpr std::uint64_t kPaletteEntrySize = 4;

// Bits per pixel of a PNG by its colour type and bit depth.
unsigned pngBitsPerPixel(std::uint8_t colourType, std::uint8_t bitDepth) {
  // Colour type 2 is RGB, 4 grey with alpha and 6 RGB with alpha, so type 6 at depth 8 gives 32
  // bits.
  switch (colourType) {
    case 2: return 3u * bitDepth;
    case 4: return 2u * bitDepth;
    case 6: return 4u * bitDepth;
    default: return bitDepth;  // grey or palette
  }
}

}  // namespace

std::optional<IconHeader> readIconHeader(const ByteSource& file) {
  std::uint8_t bytes[kIconHeaderSize];
  if (!file.read(0, bytes, sizeof bytes)) return std::nullopt;
  const IconHeader header{littleEndian16(bytes + 2), littleEndian16(bytes + 4)};
  // The first two bytes must be zero and the kind 1 or 2; any other start is neither an icon nor a
  // cursor.
  if (littleEndian16(bytes) != 0 || (header.kind != 1 && header.kind != 2)) return std::nullopt;
  return header;
}

std::optional<IconEntry> readIconEntry(const ByteSource& file, std::uint16_t index) {
  IconEntry entry;
  // Record `index` starts after the six-byte header, 16 bytes a record, so index 2 lies at 6 + 32
  // = 38.
  if (!file.read(kIconHeaderSize + kIconRecordSize * index, entry.record, sizeof entry.record)) {
    return std::nullopt;
  }
  entry.dataSize = littleEndian32(entry.record + 8);
  entry.dataOffset = littleEndian32(entry.record + 12);
  return entry;
}

std::optional<IconDirectory> readIconDirectory(const ByteSource& file) {
  const std::optional<IconHeader> header = readIconHeader(file);
  if (!header) return std::nullopt;
  IconDirectory directory{header->kind, {}};
  // No entry's data may start inside the header or a record; with 3 entries that means before byte
  // 54.
  const std::uint64_t dataStart = iconDirectoryEnd(header->count);
  for (std::uint16_t index = 0; index < header->count; ++index) {
    const std::optional<IconEntry> entry = readIconEntry(file, index);
    if (!entry || entry->dataOffset < dataStart ||
        !file.contains(entry->dataOffset, entry->dataSize)) {
      return std::nullopt;
    }
    directory.entries.push_back(*entry);
  }
  return directory;
}

std::optional<IconImageStart> readIconImageStart(const ByteSource& file, const IconEntry& entry) {
  // Whatever the entry's size says.
  std::uint8_t bytes[kBitmapStartSize];
  if (!file.read(entry.dataOffset, bytes, sizeof bytes)) return std::nullopt;
  IconImageStart start;
  start.png = startsWithPngSignature(bytes);
  if (!start.png) {
    // Width at 4, height at 8 and bit count at 14 of the bitmap header; the height is kept as
    // stored, counting colour and mask rows.
    start.width = static_cast<std::int32_t>(littleEndian32(bytes + 4));
    start.height = static_cast<std::int32_t>(littleEndian32(bytes + 8));
    start.bitCount = littleEndian16(bytes + 14);
  }
  return start;
}

std::optional<DeclaredSize> declaredIconSize(const ByteSource& file, const IconEntry& entry) {
  const std::optional<IconImageStart> start = readIconImageStart(file, entry);
  if (!start) return std::nullopt;
  DeclaredSize size;
  if (start->png) {
    std::uint8_t header[kPngStartSize];
    if (!file.read(entry.dataOffset, header, sizeof header)) return std::nullopt;
    // The header chunk: length, type, width, height, depth, colour type.
    size.width = bigEndian32(header + 16);
    size.height = bigEndian32(header + 20);
    // Depth lies at 24 and colour type at 25, so the arguments go in the reverse of their byte
    // order.
    size.bitsPerPixel = pngBitsPerPixel(header[25], header[24]);
    return size;
  }
  // Zero or negative sizes are refused; the stored height covers the colour and the mask rows, so
  // 64 becomes 32.
  if (start->width <= 0 || start->height <= 0) return std::nullopt;
  size.width = static_cast<unsigned>(start->width);
  size.height = static_cast<unsigned>(start->height) / 2;
  size.bitsPerPixel = start->bitCount;
  return size;
}

std::vector<std::uint64_t> nonZeroReservedIconFields(const ByteSource& file) {
  // In a bitmap header: the horizontal and vertical resolution, then after
  // the count of colours used, that of the important ones.
  constexpr std::uint64_t kReservedFieldsAt[] = {24, 28, 36};
  std::vector<std::uint64_t> fields;
  const std::optional<IconDirectory> directory = readIconDirectory(file);
  if (!directory) return fields;
  for (const IconEntry& entry : directory->entries) {
    const std::optional<IconImageStart> start = readIconImageStart(file, entry);
    if (!start || start->png) continue;
    for (const std::uint64_t at : kReservedFieldsAt) {
      std::uint8_t field[4];
      // A field past the end of the file is skipped; each nonzero one is reported by its offset in
      // the file, not in the entry.
      if (file.read(entry.dataOffset + at, field, sizeof field) && littleEndian32(field) != 0) {
        fields.push_back(entry.dataOffset + at);
      }
    }
  }
  return fields;
}

bool IconMask::hidesAnyPixel() const {
  for (std::uint32_t row = 0; row < height; ++row) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (hides(x, row)) return true;
    }
  }
  return false;
}

std::optional<IconMask> readIconMask(const ByteSource& file, const IconEntry& entry) {
  const std::optional<IconImageStart> start = readIconImageStart(file, entry);
  if (!start || start->png || start->width <= 0 || start->height <= 0 || start->bitCount == 0 ||
      start->bitCount >= 32) {
    return std::nullopt;
  }
  IconMask mask;
  mask.width = static_cast<std::uint32_t>(start->width);
  mask.height = static_cast<std::uint32_t>(start->height) / 2;
  const unsigned bits = start->bitCount;
  // The palette is counted as full whatever the header says: 8 bits gives 4 << 8 = 1024 bytes, and
  // above 8 bits there is none.
  const std::uint64_t palette = bits <= 8 ? kPaletteEntrySize << bits : 0;
  const std::uint64_t colourRowBytes = (std::uint64_t{mask.width} * bits + 31) / 32 * 4;
  // Example: a 16 by 16 icon of 4 bits has colour rows of 8 bytes, so its mask starts 40 + 64 + 8
  // * 16 = 232 bytes into the data, 4 * 16 = 64 bytes long.
  const std::uint64_t maskStart = kIconBitmapHeaderSize + palette + colourRowBytes * mask.height;
  const std::uint64_t maskSize = mask.rowBytes() * mask.height;
  if (maskStart > entry.dataSize || maskSize > entry.dataSize - maskStart ||
      !file.readInto(entry.dataOffset + maskStart, maskSize, mask.rows)) {
    return std::nullopt;
  }
  return mask;
}

Bytes iconDirectoryBytes(std::uint16_t kind, const std::vector<IconEntry>& entries) {
  Bytes bytes(iconDirectoryEnd(entries.size()));
  putLittleEndian16(&bytes[2], kind);
  putLittleEndian16(&bytes[4], static_cast<std::uint16_t>(entries.size()));
  std::uint8_t* record = &bytes[kIconHeaderSize];
  for (const IconEntry& entry : entries) {
    std::memcpy(record, entry.record, kIconRecordSize);
    // Size and offset overwrite bytes 8 to 15 of the copied record; its other fields stay as
    // stored.
    putLittleEndian32(record + 8, entry.dataSize);
    putLittleEndian32(record + 12, entry.dataOffset);
    record += kIconRecordSize;
  }
  return bytes;
}

Splice iconEntryAlone(std::uint16_t kind, const IconEntry& entry) {
  IconEntry alone = entry;
  // With one record the data follows at byte 22, right after the directory.
  alone.dataOffset = static_cast<std::uint32_t>(iconDirectoryEnd(1));
  return {ownBytes(iconDirectoryBytes(kind, {alone})),
          sourceRange(entry.dataOffset, entry.dataSize)};
}

std::optional<Splice> iconWithEntryAdded(const IconDirectory& former, std::uint64_t fileSize,
                                         const ByteSource& pageIcon) {
  const std::optional<IconDirectory> page = readIconDirectory(pageIcon);
  if (!page || page->entries.empty()) return std::nullopt;
  const std::uint64_t dataStart = iconDirectoryEnd(former.entries.size());
  // Every former byte moves 16 bytes on to make room for the new record, so the added data,
  // appended at the end, starts at fileSize + 16.
  const std::uint64_t newDataOffset = fileSize + kIconRecordSize;
  const IconEntry& added = page->entries.front();
  // The count must still fit the 16-bit header field, and the end of the added data the 32-bit
  // offsets.
  if (former.entries.size() >= std::numeric_limits<std::uint16_t>::max() ||
      newDataOffset + added.dataSize > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  std::vector<IconEntry> entries = former.entries;
  for (IconEntry& entry : entries) entry.dataOffset += kIconRecordSize;
  entries.push_back(added);
  entries.back().dataOffset = static_cast<std::uint32_t>(newDataOffset);
  Bytes addedData;
  pageIcon.readInto(added.dataOffset, added.dataSize, addedData);
  // The new directory, then the former data from the end of the old directory on, then the added
  // entry's bytes.
  return Splice{ownBytes(iconDirectoryBytes(former.kind, entries)),
                sourceRange(dataStart, fileSize - dataStart), ownBytes(std::move(addedData))};
}

}  // namespace imbrix
