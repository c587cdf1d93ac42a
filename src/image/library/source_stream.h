#pragma once

#include <FreeImage.h>

#include <cstdint>

#include "image/formats/byte_source.h"

namespace imbrix {

// The library's view of a byte source, with the semantics of a C stream:
// a read past the end gives what there is, a seek past it is allowed.
// Bytes are read from where they lie, so a rewritten header costs no copy
// of the pixels. A multipage handle keeps the stream's address and its
// FreeImageIO: the stream must outlive it.
class SourceStream {
 public:
  explicit SourceStream(const ByteSource& source) : source_(source) {}
  SourceStream(const SourceStream&) = delete;
  SourceStream& operator=(const SourceStream&) = delete;

  FreeImageIO* io() { return &io_; }
  fi_handle handle() { return this; }

 private:
  static SourceStream& of(fi_handle handle) { return *static_cast<SourceStream*>(handle); }
  static unsigned DLL_CALLCONV read(void* data, unsigned size, unsigned count, fi_handle handle);
  static int DLL_CALLCONV seek(fi_handle handle, long offset, int origin);
  static long DLL_CALLCONV tell(fi_handle handle);

  const ByteSource& source_;
  std::uint64_t position_ = 0;
  FreeImageIO io_{read, nullptr, seek, tell};
};

}  // namespace imbrix
