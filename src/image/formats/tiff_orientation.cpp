/*
 * Locates the Orientation value in a TIFF's first directory, then either reads it or builds a
 * two-byte edit over it in the file's byte order; only an entry that holds one SHORT counts.
 * exifOfOrientation builds a separate, minimal big-endian TIFF that holds just such an entry.
 */
#include "image/formats/tiff_orientation.h"

namespace imbrix {

namespace {

constexpr std::uint16_t kOrientationTag = 274;
constexpr std::uint16_t kShortType = 3;
// Where an entry's count lies, after its tag and type; a value that fits
// follows it.
constexpr std::uint64_t kCountAt = 4;

std::uint64_t unsignedOf(const std::uint8_t* bytes, unsigned size, bool bigEndian) {
  std::uint64_t value = 0;
  for (unsigned i = 0; i < size; ++i) {
    // Bytes are taken most significant first, so little-endian reads them from the end: 01 02
    // gives 0x0201.
    const std::uint8_t byte = bigEndian ? bytes[i] : bytes[size - 1 - i];
    value = value << 8 | byte;
  }
  return value;
}

// Where the value of the first directory's Orientation entry lies, when the
// entry holds one SHORT.
std::optional<std::uint64_t> orientationValueAt(const ByteSource& file, TiffFormat& format) {
  // Only the first directory is needed, so the chain stops there.
  const std::optional<TiffChain> chain = readTiffChain(file, 1);
  if (!chain || chain->directories.empty()) return std::nullopt;
  format = chain->format;
  const unsigned countSize = format.bigTiff ? 8 : 2;
  const unsigned entrySize = format.bigTiff ? 20 : 12;
  const std::uint64_t at = chain->directories.front();
  std::uint8_t countBytes[8];
  if (!file.read(at, countBytes, countSize)) return std::nullopt;
  const std::uint64_t count = unsignedOf(countBytes, countSize, format.bigEndian);
  Bytes entries;
  // The count is bounded by the file's size over the entry size before count × entrySize is
  // formed.
  if (count > file.size() / entrySize ||
      !file.readInto(at + countSize, count * entrySize, entries)) {
    return std::nullopt;
  }
  for (std::uint64_t index = 0; index < count; ++index) {
    const std::uint8_t* entry = &entries[index * entrySize];
    if (unsignedOf(entry, 2, format.bigEndian) != kOrientationTag) continue;
    const unsigned valueCountSize = format.bigTiff ? 8 : 4;
    // Any other type or count gives nothing, so no edit overwrites a value of another shape.
    if (unsignedOf(entry + 2, 2, format.bigEndian) != kShortType ||
        unsignedOf(entry + kCountAt, valueCountSize, format.bigEndian) != 1) {
      return std::nullopt;
    }
    // In a classic file with its directory at 8, entry 2's value lies at 8 + 2 + 24 + 4 + 4 = 42.
    return at + countSize + index * entrySize + kCountAt + valueCountSize;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint16_t> tiffOrientation(const ByteSource& file) {
  TiffFormat format;
  const std::optional<std::uint64_t> at = orientationValueAt(file, format);
  std::uint8_t value[2];
  if (!at || !file.read(*at, value, 2)) return std::nullopt;
  return static_cast<std::uint16_t>(unsignedOf(value, 2, format.bigEndian));
}

std::optional<ByteEdit> tiffOrientationEdit(const ByteSource& file, std::uint16_t value) {
  TiffFormat format;
  const std::optional<std::uint64_t> at = orientationValueAt(file, format);
  if (!at) return std::nullopt;
  const auto high = static_cast<std::uint8_t>(value >> 8);
  const auto low = static_cast<std::uint8_t>(value);
  // The bytes go in the file's order, high byte first only in a big-endian file.
  return ByteEdit{*at, format.bigEndian ? Bytes{high, low} : Bytes{low, high}};
}

Bytes exifOfOrientation(std::uint16_t value) {
  Bytes exif = {'M', 'M', 0, 42, 0, 0, 0, 8};  // the byte order, where the directory lies
  const auto put = [&exif](std::uint16_t number) {
    exif.push_back(static_cast<std::uint8_t>(number >> 8));
    exif.push_back(static_cast<std::uint8_t>(number));
  };
  put(1);  // entry
  put(kOrientationTag);
  put(kShortType);
  put(0);  // one value...
  put(1);
  put(value);  // ...in the entry's last four bytes
  put(0);
  put(0);  // no next directory
  put(0);
  // The result is 26 bytes: an 8-byte header, a 2-byte count, one 12-byte entry and a 4-byte zero
  // link.
  return exif;
}

}  // namespace imbrix
