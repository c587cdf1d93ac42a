#include "image/tiff_client.h"

#include <algorithm>
#include <cstdio>

namespace imbrix {

namespace {

TiffOverSource& of(thandle_t handle) { return *static_cast<TiffOverSource*>(handle); }

}  // namespace

TiffOverSource::TiffOverSource(const ByteSource& source) : source_(source) {
  // As a C stream reads: what there is up to the end, a seek past it allowed.
  const auto read = [](thandle_t handle, tdata_t data, tmsize_t size) -> tmsize_t {
    TiffOverSource& self = of(handle);
    const std::uint64_t end = self.source_.size();
    if (size <= 0 || self.position_ >= end) return 0;
    const auto length = static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(size), end - self.position_));
    if (!self.source_.read(self.position_, data, length)) return -1;
    self.position_ += length;
    return static_cast<tmsize_t>(length);
  };
  const auto write = [](thandle_t, tdata_t, tmsize_t) -> tmsize_t { return -1; };
  const auto seek = [](thandle_t handle, toff_t offset, int origin) -> toff_t {
    TiffOverSource& self = of(handle);
    std::uint64_t base = 0;
    if (origin == SEEK_CUR) base = self.position_;
    if (origin == SEEK_END) base = self.source_.size();
    self.position_ = base + offset;
    return self.position_;
  };
  const auto close = [](thandle_t) { return 0; };
  const auto size = [](thandle_t handle) -> toff_t { return of(handle).source_.size(); };
  // Named as the library's own reader names its files, so that libtiff's
  // reports read the same whichever of the two reads the file.
  tiff_.reset(TIFFClientOpen("", "rm", this, read, write, seek, close, size, nullptr, nullptr));
}

}  // namespace imbrix
