#pragma once

#include <tiffio.h>

#include <cstdint>

#include "image/formats/byte_source.h"

namespace imbrix {

// libtiff reading a TIFF from a byte source as TIFFOpen reads one from a
// file, but never mapped and never by name: the bytes are those the tool's
// own checks judged. Its messages are labelled as the library's own TIFF
// reader labels those of the files it is handed, so that they read the same,
// and are printed once, whichever of the two reads a page.
class TiffReader {
 public:
  explicit TiffReader(const ByteSource& file);
  ~TiffReader();
  TiffReader(const TiffReader&) = delete;
  TiffReader& operator=(const TiffReader&) = delete;

  // Null when libtiff could not read the header and first directory.
  TIFF* get() const { return tiff_; }

 private:
  static tmsize_t read(thandle_t handle, void* buffer, tmsize_t size);
  static toff_t seek(thandle_t handle, toff_t offset, int origin);
  static toff_t size(thandle_t handle);

  const ByteSource& file_;
  std::uint64_t position_ = 0;
  TIFF* tiff_ = nullptr;
};

}  // namespace imbrix
