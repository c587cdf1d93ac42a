/*
 * Writes a splice piece by piece: a piece with bytes of its own is written directly, and any other
 * is copied out of its source range in chunks of at most 64 KiB.
 */
#include "image/files/spliced_file.h"

#include <algorithm>

#include "image/files/write_all.h"

namespace imbrix {

namespace {

bool writePiece(int descriptor, const ByteSource& source, const Piece& piece) {
  if (!piece.bytes.empty()) return writeAll(descriptor, piece.bytes.data(), piece.bytes.size());
  if (!source.contains(piece.offset, piece.length)) return false;
  static std::uint8_t buffer[1 << 16];
  for (std::uint64_t done = 0; done < piece.length;) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, piece.length - done));
    if (!source.read(piece.offset + done, buffer, chunk) || !writeAll(descriptor, buffer, chunk)) {
      return false;
    }
    done += chunk;
  }
  return true;
}

}  // namespace

bool writeSplice(int descriptor, const ByteSource& source, const Splice& splice) {
  // A negative descriptor fails at once, and the && stops at the first failed piece, so nothing
  // after it is written.
  bool written = descriptor >= 0;
  for (const Piece& piece : splice) {
    written = written && writePiece(descriptor, source, piece);
  }
  return written;
}

}  // namespace imbrix
