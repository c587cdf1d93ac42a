#pragma once

#include <cstdint>
#include <vector>

#include "image/byte_source.h"

namespace imbrix {

// One piece of a file made mostly of another file's bytes: bytes of its own,
// or, when it has none, `length` bytes of the source from `offset` on.
struct Piece {
  Bytes bytes;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

inline Piece ownBytes(Bytes bytes) { return Piece{std::move(bytes), 0, 0}; }
inline Piece sourceRange(std::uint64_t offset, std::uint64_t length) {
  return Piece{{}, offset, length};
}

// A new file, piece by piece in order.
using Splice = std::vector<Piece>;

// Writes the pieces into `descriptor` and closes it. True only when every
// range lay inside the source and every write and the close succeeded.
bool writeSplice(int descriptor, const ByteSource& source, const Splice& splice);

// Writes a new file at `path` from the pieces, the way every file of the
// tool is saved (saveFile).
bool saveSplice(const char* path, const ByteSource& source, const Splice& splice);

}  // namespace imbrix
