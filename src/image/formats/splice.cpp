/*
 * Reads and edits splices, lists of pieces that hold their own bytes or a range of a source.
 * SplicedSource sums the pieces' lengths once, then serves each read by walking the pieces from
 * the start, copying own bytes and reading source ranges until the request is filled.
 */
#include "image/formats/splice.h"

#include <algorithm>
#include <cstring>

namespace imbrix {

namespace {

std::uint64_t lengthOf(const Piece& piece) {
  // A piece with bytes of its own counts their length, one without counts its source range.
  return piece.bytes.empty() ? piece.length : piece.bytes.size();
}

}  // namespace

void replaceSourceByte(Splice& splice, std::uint64_t offset, std::uint8_t byte) {
  const auto holder = std::find_if(splice.begin(), splice.end(), [&](const Piece& piece) {
    return piece.bytes.empty() && offset >= piece.offset && offset - piece.offset < piece.length;
  });
  if (holder == splice.end()) return;
  // The holding range is split in three: source bytes 10 to 19 with byte 14 replaced become 10 to
  // 13, the new byte, then 15 to 19.
  const Piece after = sourceRange(offset + 1, holder->offset + holder->length - offset - 1);
  holder->length = offset - holder->offset;
  splice.insert(splice.insert(holder + 1, ownBytes({byte})) + 1, after);
}

SplicedSource::SplicedSource(const ByteSource& source, Splice splice)
    : source_(source), splice_(std::move(splice)) {
  for (const Piece& piece : splice_) size_ += lengthOf(piece);
}

bool SplicedSource::read(std::uint64_t offset, void* buffer, std::size_t length) const {
  if (!contains(offset, length)) return false;
  auto* into = static_cast<std::uint8_t*>(buffer);
  std::uint64_t pieceStart = 0;
  for (const Piece& piece : splice_) {
    if (length == 0) break;
    const std::uint64_t pieceLength = lengthOf(piece);
    if (offset < pieceStart + pieceLength) {
      const std::uint64_t within = offset - pieceStart;
      const auto chunk =
          static_cast<std::size_t>(std::min<std::uint64_t>(length, pieceLength - within));
      if (!piece.bytes.empty()) {
        std::memcpy(into, piece.bytes.data() + within, chunk);
      } else if (!source_.read(piece.offset + within, into, chunk)) {
        return false;
      }
      into += chunk;
      offset += chunk;
      length -= chunk;
    }
    pieceStart += pieceLength;
  }
  return true;
}

}  // namespace imbrix
