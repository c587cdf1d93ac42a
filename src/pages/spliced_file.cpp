/*
 * Writes a file assembled from pieces: each piece either carries its own bytes or names a range of
 * the source to copy. saveSplice writes through a Replacement and commits it only after every
 * piece and the close succeed. A target that Replacement reports as special is opened and
 * truncated in place instead.
 */
#include "pages/spliced_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "cli/fault_guard.h"
#include "cli/messages.h"
#include "image/replacement.h"

namespace imbrix {

namespace {

bool writeAll(int descriptor, const std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(descriptor, data, length);
    // A zero or failed write ends the copy as a failure, while a partial write carries on from
    // where it stopped.
    if (written <= 0) return false;
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

bool writePiece(int descriptor, const ByteSource& source, const Piece& piece) {
  // A piece with bytes of its own is written as is. An empty one names a range of the source.
  if (!piece.bytes.empty()) return writeAll(descriptor, piece.bytes.data(), piece.bytes.size());
  if (!source.contains(piece.offset, piece.length)) return false;
  // One 64 KiB buffer serves every call. A 150000-byte range goes through it as 65536, 65536 and
  // 18928 bytes.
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
  // A negative descriptor from a failed open gives false, writes nothing and is never closed.
  bool written = descriptor >= 0;
  for (const Piece& piece : splice) {
    written = written && writePiece(descriptor, source, piece);
  }
  // A failing close also counts as a failed write.
  if (descriptor >= 0 && close(descriptor) != 0) written = false;
  return written;
}

bool saveSplice(const char* path, const ByteSource& source, const Splice& splice) {
  noteFileInProgress(path);
  Replacement replacement(path);
  if (replacement.targetIsSpecialFile()) {
    return writeSplice(open(path, O_WRONLY | O_TRUNC | O_CLOEXEC), source, splice);
  }
  if (!replacement.created()) {
    printErrorLine("FreeImage_Save: failed to open file ", path);
    return false;
  }
  // commit is reached only when every piece was written and the descriptor closed.
  return writeSplice(replacement.releaseDescriptor(), source, splice) && replacement.commit();
}

}  // namespace imbrix
