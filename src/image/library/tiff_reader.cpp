/*
 * Adapts a ByteSource to libtiff's client procedures, with one position_ shared by read and seek
 * as a C stream keeps one. Writes are refused, and closing and mapping do nothing. The TIFF handle
 * opened in the constructor is closed by the destructor.
 */
#include "image/library/tiff_reader.h"

#include <algorithm>
#include <cstdio>

namespace imbrix {

namespace {

tmsize_t refuseWrite(thandle_t, void*, tmsize_t) { return -1; }
int closeNothing(thandle_t) { return 0; }
int mapNothing(thandle_t, void**, toff_t*) { return 0; }
void unmapNothing(thandle_t, void*, toff_t) {}

}  // namespace

TiffReader::TiffReader(const ByteSource& file) : file_(file) {
  // "m": the bytes are read through the source, never mapped.
  tiff_ = TIFFClientOpen("", "rm", this, read, refuseWrite, seek, closeNothing, size, mapNothing,
                         unmapNothing);
}

TiffReader::~TiffReader() {
  if (tiff_ != nullptr) TIFFClose(tiff_);
}

tmsize_t TiffReader::read(thandle_t handle, void* buffer, tmsize_t size) {
  TiffReader& self = *static_cast<TiffReader*>(handle);
  const std::uint64_t end = self.file_.size();
  // A read past the end gives what there is. With a size of 100 and a position of 90, a request
  // for 20 returns 10, and a read at or past the end returns 0.
  if (size <= 0 || self.position_ >= end) return 0;
  const auto length =
      static_cast<std::size_t>(std::min(static_cast<std::uint64_t>(size), end - self.position_));
  // A failing source reports -1 to libtiff.
  if (!self.file_.read(self.position_, buffer, length)) return -1;
  self.position_ += length;
  return static_cast<tmsize_t>(length);
}

toff_t TiffReader::seek(thandle_t handle, toff_t offset, int origin) {
  TiffReader& self = *static_cast<TiffReader*>(handle);
  std::uint64_t base = 0;
  if (origin == SEEK_CUR) base = self.position_;
  if (origin == SEEK_END) base = self.file_.size();
  // A seek past the end is allowed, and SEEK_SET keeps base 0.
  self.position_ = base + offset;
  return self.position_;
}

toff_t TiffReader::size(thandle_t handle) { return static_cast<TiffReader*>(handle)->file_.size(); }

}  // namespace imbrix
