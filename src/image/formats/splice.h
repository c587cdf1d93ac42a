#pragma once

#include <cstdint>
#include <vector>

#include "image/formats/byte_source.h"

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

// Bytes to write over a file's own at `at`, or after its end.
struct ByteEdit {
  std::uint64_t at = 0;
  Bytes bytes;
};

// Puts `byte` in place of the source's byte at `offset` where a range of the
// splice holds it; where none does, the splice stays as it is.
void replaceSourceByte(Splice& splice, std::uint64_t offset, std::uint8_t byte);

// The file a splice makes, read without being written: each read takes the
// bytes from the pieces it spans. The source must outlive it.
class SplicedSource : public ByteSource {
 public:
  SplicedSource(const ByteSource& source, Splice splice);
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, void* buffer, std::size_t length) const override;

 private:
  const ByteSource& source_;
  Splice splice_;
  std::uint64_t size_ = 0;
};

}  // namespace imbrix
