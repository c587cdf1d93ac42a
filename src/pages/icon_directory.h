#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/byte_source.h"
#include "image/declared_size.h"

namespace imbrix {

// One entry of an icon's image directory: its 16-byte record as stored and
// where its image data lies.
struct IconEntry {
  std::uint8_t record[16];
  std::uint32_t dataSize;
  std::uint32_t dataOffset;
};

struct IconDirectory {
  std::uint16_t kind;  // 1 for an icon, 2 for a cursor
  std::vector<IconEntry> entries;
};

constexpr std::uint64_t kIconHeaderSize = 6;
constexpr std::uint64_t kIconRecordSize = 16;

inline std::uint64_t iconDirectoryEnd(std::size_t entryCount) {
  return kIconHeaderSize + kIconRecordSize * entryCount;
}

// The directory of an icon or cursor whose every entry's data lies inside
// the file, after the directory; nothing when the file is not one.
std::optional<IconDirectory> readIconDirectory(const ByteSource& file);

// What the entry's bitmap header or PNG header declares; nothing when the
// data is neither.
std::optional<DeclaredSize> declaredIconSize(const ByteSource& file, const IconEntry& entry);

// The header and records of a directory of `entries`, each record as
// stored but for its data size and offset, which are the entry's.
Bytes iconDirectoryBytes(std::uint16_t kind, const std::vector<IconEntry>& entries);

}  // namespace imbrix
