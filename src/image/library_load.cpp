#include "image/library_load.h"

#include <optional>

#include "image/bmp_header.h"
#include "image/bmp_rle.h"
#include "image/source_stream.h"
#include "image/splice.h"

namespace imbrix {

namespace {

ImagePtr loadFromSource(FREE_IMAGE_FORMAT format, const ByteSource& source, int flags) {
  SourceStream stream(source);
  return ImagePtr(FreeImage_LoadFromHandle(format, stream.io(), stream.handle(), flags));
}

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

ImagePtr loadWithLibrary(FREE_IMAGE_FORMAT format, const ByteSource& file, int flags) {
  if (format == FIF_BMP) {
    std::optional<Splice> bitmap = bitmapTheReaderTakes(file, (flags & FIF_LOAD_NOPIXELS) == 0);
    if (bitmap) return loadFromSource(format, SplicedSource(file, std::move(*bitmap)), flags);
  }
  return loadFromSource(format, file, flags);
}

}  // namespace imbrix
