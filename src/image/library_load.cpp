#include "image/library_load.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "image/bmp_header.h"
#include "image/bmp_rle.h"
#include "image/splice.h"

namespace imbrix {

namespace {

// The reader's view of a byte source, with the semantics of a C stream:
// a read past the end gives what there is, a seek past it is allowed.
// Bytes are read from where they lie, so a rewritten header costs no copy
// of the pixels.
class SourceStream {
 public:
  explicit SourceStream(const ByteSource& source) : source_(source) {}

  FreeImageIO io() const { return {read, nullptr, seek, tell}; }
  fi_handle handle() { return this; }

 private:
  static SourceStream& of(fi_handle handle) { return *static_cast<SourceStream*>(handle); }

  static unsigned DLL_CALLCONV read(void* data, unsigned size, unsigned count, fi_handle handle) {
    SourceStream& self = of(handle);
    const std::uint64_t size64 = self.source_.size();
    if (size == 0 || self.position_ >= size64) return 0;
    const std::uint64_t wanted = std::uint64_t{size} * count;
    const auto length = static_cast<std::size_t>(std::min(wanted, size64 - self.position_));
    if (!self.source_.read(self.position_, data, length)) return 0;
    self.position_ += length;
    return static_cast<unsigned>(length / size);
  }

  static int DLL_CALLCONV seek(fi_handle handle, long offset, int origin) {
    SourceStream& self = of(handle);
    long long base = 0;
    if (origin == SEEK_CUR) base = static_cast<long long>(self.position_);
    if (origin == SEEK_END) base = static_cast<long long>(self.source_.size());
    if (base + offset < 0) return -1;
    self.position_ = static_cast<std::uint64_t>(base + offset);
    return 0;
  }

  static long DLL_CALLCONV tell(fi_handle handle) {
    return static_cast<long>(of(handle).position_);
  }

  const ByteSource& source_;
  std::uint64_t position_ = 0;
};

// The bitmap as the reader takes it, when that is not the file as it
// stands. The run-length codes matter only when the pixels are decoded.
std::optional<Splice> bitmapTheReaderTakes(const ByteSource& file, bool decodesPixels) {
  std::optional<Splice> bitmap = withBasicInfoHeader(file);
  const std::optional<std::uint64_t> rowsEnd =
      decodesPixels ? lastRowEndOfLine(file) : std::nullopt;
  if (rowsEnd) {
    if (!bitmap) bitmap = Splice{sourceRange(0, file.size())};
    replaceSourceByte(*bitmap, *rowsEnd, kRleEndOfBitmap);
  }
  return bitmap;
}

}  // namespace

ImagePtr loadFromSource(FREE_IMAGE_FORMAT format, const ByteSource& source, int flags) {
  SourceStream stream(source);
  FreeImageIO io = stream.io();
  return ImagePtr(FreeImage_LoadFromHandle(format, &io, stream.handle(), flags));
}

ImagePtr loadWithLibrary(FREE_IMAGE_FORMAT format, const char* path, int flags) {
  if (format == FIF_BMP) {
    const FileSource file(path);
    std::optional<Splice> bitmap = bitmapTheReaderTakes(file, (flags & FIF_LOAD_NOPIXELS) == 0);
    if (bitmap) return loadFromSource(format, SplicedSource(file, std::move(*bitmap)), flags);
  }
  return ImagePtr(FreeImage_Load(format, path, flags));
}

}  // namespace imbrix
