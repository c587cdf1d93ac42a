#include "image/files/in_place_append.h"

#include <unistd.h>

#include "image/files/interrupts_held.h"
#include "image/files/write_all.h"
#include "image/files/written_files.h"

namespace imbrix {

namespace {

bool writeAt(int descriptor, const Bytes& bytes, std::uint64_t at) {
  return writeAllAt(descriptor, bytes.data(), bytes.size(), at);
}

// The link's former bytes back, on the disk before the file is cut, so that
// the file never links to what is no longer there.
void restore(int descriptor, const ByteEdit& formerLink, std::uint64_t formerSize) {
  if (writeAt(descriptor, formerLink.bytes, formerLink.at)) fsync(descriptor);
  if (ftruncate(descriptor, static_cast<off_t>(formerSize)) == 0) fsync(descriptor);
}

}  // namespace

bool appendInPlace(const InputFile& former, const Bytes& appended, const ByteEdit& link,
                   const std::function<bool(const ByteSource&)>& holds) {
  // A file the user may not write was opened for reading only.
  if (!former.writable()) return false;
  const ByteSource& bytes = former.bytes();
  ByteEdit formerLink{link.at, {}};
  if (!bytes.readInto(link.at, link.bytes.size(), formerLink.bytes)) return false;
  const InterruptsHeld held;
  const int descriptor = former.descriptor();
  // Until the link is written, the new bytes are past the end of every
  // reader's content.
  const bool grown = writeAt(descriptor, appended, bytes.size()) && fsync(descriptor) == 0 &&
                     writeAt(descriptor, link.bytes, link.at) && fsync(descriptor) == 0 &&
                     holds(DescriptorSource(descriptor));
  if (!grown) {
    restore(descriptor, formerLink, bytes.size());
    return false;
  }
  noteFileWritten(former.name());
  return true;
}

}  // namespace imbrix
