/*
 * Serves a ByteSource to the library as a FreeImage stream, whose one read position read advances
 * and seek sets.
 */
#include "image/library/source_stream.h"

#include <algorithm>
#include <cstdio>

namespace imbrix {

unsigned DLL_CALLCONV SourceStream::read(void* data, unsigned size, unsigned count,
                                         fi_handle handle) {
  SourceStream& self = of(handle);
  const std::uint64_t size64 = self.source_.size();
  // A zero item size returns 0 at once, which also keeps the division below from dividing by zero.
  if (size == 0 || self.position_ >= size64) return 0;
  const std::uint64_t wanted = std::uint64_t{size} * count;
  const auto length = static_cast<std::size_t>(std::min(wanted, size64 - self.position_));
  if (!self.source_.read(self.position_, data, length)) return 0;
  self.position_ += length;
  // Whole items only: with 10 bytes left and 4-byte items this returns 2, while the position moves
  // all 10.
  return static_cast<unsigned>(length / size);
}

int DLL_CALLCONV SourceStream::seek(fi_handle handle, long offset, int origin) {
  SourceStream& self = of(handle);
  long long base = 0;
  if (origin == SEEK_CUR) base = static_cast<long long>(self.position_);
  if (origin == SEEK_END) base = static_cast<long long>(self.source_.size());
  // A seek past the end succeeds, and reads from there return 0.
  if (base + offset < 0) return -1;
  self.position_ = static_cast<std::uint64_t>(base + offset);
  return 0;
}

long DLL_CALLCONV SourceStream::tell(fi_handle handle) {
  return static_cast<long>(of(handle).position_);
}

}  // namespace imbrix
