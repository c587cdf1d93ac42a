#include "pages/icon_directory.h"

#include <cstring>

namespace imbrix {

namespace {

void putLittleEndian(std::uint8_t* into, std::uint32_t value, int byteCount) {
  for (int i = 0; i < byteCount; ++i) into[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Bits per pixel of a PNG by its colour type and bit depth.
unsigned pngBitsPerPixel(std::uint8_t colourType, std::uint8_t bitDepth) {
  switch (colourType) {
    case 2: return 3u * bitDepth;
    case 4: return 2u * bitDepth;
    case 6: return 4u * bitDepth;
    default: return bitDepth;  // grey or palette
  }
}

}  // namespace

std::optional<IconDirectory> readIconDirectory(const ByteSource& file) {
  std::uint8_t header[kIconHeaderSize];
  if (!file.read(0, header, sizeof header)) return std::nullopt;
  IconDirectory directory;
  directory.kind = littleEndian16(header + 2);
  if (littleEndian16(header) != 0 || (directory.kind != 1 && directory.kind != 2)) {
    return std::nullopt;
  }
  const std::uint16_t count = littleEndian16(header + 4);
  const std::uint64_t dataStart = iconDirectoryEnd(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    IconEntry entry;
    if (!file.read(kIconHeaderSize + kIconRecordSize * i, entry.record, sizeof entry.record)) {
      return std::nullopt;
    }
    entry.dataSize = littleEndian32(entry.record + 8);
    entry.dataOffset = littleEndian32(entry.record + 12);
    if (entry.dataOffset < dataStart || !file.contains(entry.dataOffset, entry.dataSize)) {
      return std::nullopt;
    }
    directory.entries.push_back(entry);
  }
  return directory;
}

std::optional<DeclaredSize> declaredIconSize(const ByteSource& file, const IconEntry& entry) {
  // Read whatever the entry's size says: the library's reader takes the
  // header from the offset alone. A bitmap header's fields needed here lie
  // in its first 16 bytes, a PNG stream's in its first 26.
  std::uint8_t header[26];
  if (!file.read(entry.dataOffset, header, 16)) return std::nullopt;
  DeclaredSize size;
  if (std::memcmp(header, kPngSignature, sizeof kPngSignature) == 0) {
    if (!file.read(entry.dataOffset, header, sizeof header)) return std::nullopt;
    // The IHDR chunk comes first: length, type, width, height, depth, colour type.
    size.width = bigEndian32(header + 16);
    size.height = bigEndian32(header + 20);
    size.bitsPerPixel = pngBitsPerPixel(header[25], header[24]);
    return size;
  }
  // A bitmap header whose height counts the colour rows and the mask rows.
  const auto width = static_cast<std::int32_t>(littleEndian32(header + 4));
  const auto height = static_cast<std::int32_t>(littleEndian32(header + 8));
  if (width <= 0 || height <= 0) return std::nullopt;
  size.width = static_cast<unsigned>(width);
  size.height = static_cast<unsigned>(height) / 2;
  size.bitsPerPixel = littleEndian16(header + 14);
  return size;
}

Bytes iconDirectoryBytes(std::uint16_t kind, const std::vector<IconEntry>& entries) {
  Bytes bytes(iconDirectoryEnd(entries.size()));
  putLittleEndian(&bytes[2], kind, 2);
  putLittleEndian(&bytes[4], static_cast<std::uint32_t>(entries.size()), 2);
  std::uint8_t* record = &bytes[kIconHeaderSize];
  for (const IconEntry& entry : entries) {
    std::memcpy(record, entry.record, kIconRecordSize);
    putLittleEndian(record + 8, entry.dataSize, 4);
    putLittleEndian(record + 12, entry.dataOffset, 4);
    record += kIconRecordSize;
  }
  return bytes;
}

}  // namespace imbrix
