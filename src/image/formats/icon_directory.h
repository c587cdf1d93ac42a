#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/formats/byte_source.h"
#include "image/formats/declared_size.h"
#include "image/formats/splice.h"

namespace imbrix {

// The six bytes an icon or cursor file starts with.
struct IconHeader {
  std::uint16_t kind;   // 1 for an icon, 2 for a cursor
  std::uint16_t count;  // of the images its directory lists
};

// One entry of an icon's image directory: its 16-byte record as stored and
// where its image data lies.
struct IconEntry {
  std::uint8_t record[16];
  std::uint32_t dataSize;
  std::uint32_t dataOffset;
};

struct IconDirectory {
  std::uint16_t kind;
  std::vector<IconEntry> entries;
};

// How an entry's image data starts: a PNG stream, or a bitmap header whose
// height counts the colour rows and the mask rows.
struct IconImageStart {
  bool png = false;
  // Those of a bitmap header, as stored.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bitCount = 0;
};

constexpr std::uint64_t kIconHeaderSize = 6;
constexpr std::uint64_t kIconRecordSize = 16;

inline std::uint64_t iconDirectoryEnd(std::size_t entryCount) {
  return kIconHeaderSize + kIconRecordSize * entryCount;
}

// Nothing when the file does not start as an icon or a cursor does.
std::optional<IconHeader> readIconHeader(const ByteSource& file);

// The record of the directory's entry `index`, as far as the file holds it;
// where the data lies is not checked.
std::optional<IconEntry> readIconEntry(const ByteSource& file, std::uint16_t index);

// The directory of an icon or cursor whose every entry's data lies inside
// the file, after the directory; nothing when the file is not one.
std::optional<IconDirectory> readIconDirectory(const ByteSource& file);

// Read from the entry's offset alone, as the library's icon reader takes it;
// nothing when the file ends before a bitmap header would.
std::optional<IconImageStart> readIconImageStart(const ByteSource& file, const IconEntry& entry);

// What the entry's bitmap header or PNG header declares; nothing when the
// data is neither.
std::optional<DeclaredSize> declaredIconSize(const ByteSource& file, const IconEntry& entry);

// The AND mask of a bitmap entry below 32 bits, one bit a pixel, set where
// the pixel is transparent; rows bottom first, each padded to four bytes.
struct IconMask {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rows;

  std::uint64_t rowBytes() const { return (std::uint64_t{width} + 31) / 32 * 4; }
  bool hides(std::uint32_t x, std::uint32_t rowFromBottom) const {
    return (rows[rowFromBottom * rowBytes() + x / 8] & (0x80u >> (x % 8))) != 0;
  }
  bool hidesAnyPixel() const;
};

// The entry's mask where the library's reader looks for it: after a 40-byte
// header, a palette of every colour the bit count can index, and the colour
// rows. Nothing for a PNG or 32-bit entry, whose alpha says it all, or when
// the mask does not lie wholly inside the entry's data.
std::optional<IconMask> readIconMask(const ByteSource& file, const IconEntry& entry);

// Where the fields of the icon's bitmap entries that the format asks to be
// zero (the resolution and the count of important colours of each bitmap
// header; icotool warns about any other value) hold something else, each a
// field of four bytes. None when the file is no icon.
std::vector<std::uint64_t> nonZeroReservedIconFields(const ByteSource& file);

// The header and records of a directory of `entries`, each record as
// stored but for its data size and offset, which are the entry's.
Bytes iconDirectoryBytes(std::uint16_t kind, const std::vector<IconEntry>& entries);

// A one-image icon of `kind` holding the entry's own bytes, taken from the
// file that lists it.
Splice iconEntryAlone(std::uint16_t kind, const IconEntry& entry);

// The icon `former`, a file of `fileSize` bytes, with one more directory
// record: the former records point 16 bytes further on, at their data copied
// unchanged, and the first entry of `pageIcon` follows at the end, its bytes
// read from there. Nothing when `pageIcon` lists no entry, or when the
// directory or the offsets cannot hold one more.
std::optional<Splice> iconWithEntryAdded(const IconDirectory& former, std::uint64_t fileSize,
                                         const ByteSource& pageIcon);

}  // namespace imbrix
