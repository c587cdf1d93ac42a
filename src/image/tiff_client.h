#pragma once

#include <tiffio.h>

#include <cstdint>
#include <memory>

#include "image/byte_source.h"

namespace imbrix {

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// libtiff's view of a byte source, opened for reading at its first
// directory: the codec reads the very bytes the tool's own readers judged.
// The source must outlive the handle.
class TiffOverSource {
 public:
  explicit TiffOverSource(const ByteSource& source);
  TiffOverSource(const TiffOverSource&) = delete;
  TiffOverSource& operator=(const TiffOverSource&) = delete;

  // Null when libtiff does not take the source; it has said why.
  TIFF* get() const { return tiff_.get(); }

 private:
  const ByteSource& source_;
  std::uint64_t position_ = 0;
  TiffPtr tiff_;  // last, so that it is closed while the position lives
};

}  // namespace imbrix
