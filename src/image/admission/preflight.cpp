#include "image/admission/preflight.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "image/formats/bmp_header.h"
#include "image/formats/byte_source.h"
#include "image/formats/icon_directory.h"
#include "image/formats/png_signature.h"
#include "image/formats/targa_footer.h"
#include "image/formats/targa_header.h"
#include "image/formats/targa_rle.h"
#include "image/pixel_budget.h"

namespace imbrix {

namespace {

// libpng allocates a chunk's declared length before reading it: a chunk
// longer than the rest of the file costs gigabytes and then fails anyway. A
// file shorter than the signature is no PNG, but the reader would compare
// the bytes it could not read.
bool pngChunksFitTheFile(const ByteSource& file) {
  std::uint8_t signature[sizeof kPngSignature];
  if (!file.read(0, signature, sizeof signature)) return false;
  if (!startsWithPngSignature(signature)) return true;
  uint64_t offset = sizeof signature;
  unsigned char header[8];
  while (file.read(offset, header, sizeof header)) {
    const uint64_t end = offset + 12 + bigEndian32(header);  // length, type, data, CRC
    if (end > file.size()) return false;
    if (std::memcmp(header + 4, "IEND", 4) == 0) break;
    offset = end;
  }
  return true;
}

bool isStoredBitCount(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The icon reader sizes its buffers from each entry's bitmap header and
// overruns the heap when the width or height is not positive or the bit
// count is not one a bitmap can have. Entries stored as PNG are skipped. A
// file shorter than the directory's header is no icon, but the reader would
// judge it by the bytes it could not read.
bool iconEntriesAreSound(const ByteSource& file) {
  if (file.size() < kIconHeaderSize) return false;
  const std::optional<IconHeader> header = readIconHeader(file);
  // Not an icon or cursor directory at all: the reader refuses it by itself.
  if (!header) return true;
  for (uint16_t index = 0; index < header->count; ++index) {
    const std::optional<IconEntry> entry = readIconEntry(file, index);
    const std::optional<IconImageStart> image =
        entry ? readIconImageStart(file, *entry) : std::nullopt;
    if (!image) return false;
    if (image->png) continue;
    if (image->width <= 0 || image->height <= 0 || !isStoredBitCount(image->bitCount)) {
      return false;
    }
  }
  return true;
}

// A TARGA 2.0 file's extension area and its postage stamp, where its footer
// names them. The reader reads an extension area that runs past the end of
// the file as if it were whole, and gives the stamp a buffer of the bytes
// between it and the footer but reads as many pixels from that buffer as the
// stamp's own width and height say: it reads past the heap block, and the
// thumbnail it makes of those bytes goes into a TARGA the image is saved as.
// A stamp that starts past the end of the file is read as none.
bool targaExtensionsFitTheFile(const ByteSource& file, const TargaHeader& header) {
  const std::optional<std::uint32_t> extension = readTargaExtensionOffset(file);
  if (!extension || *extension == 0) return true;
  const std::optional<std::uint32_t> stamp = readTargaStampOffset(file, *extension);
  if (!stamp) return false;
  if (*stamp == 0 || *stamp >= file.size()) return true;
  const std::uint64_t footerAt = file.size() - kTargaFooterSize;
  const std::uint64_t pixelsAt = std::uint64_t{*stamp} + kTargaStampSizeBytes;
  std::uint8_t size[kTargaStampSizeBytes];
  if (pixelsAt > footerAt || !file.read(*stamp, size, sizeof size)) return false;
  return pixelsAt + std::uint64_t{size[0]} * size[1] * targaBytesPer(header.pixelBits) <= footerAt;
}

// What a TARGA header says must follow it: the ID field, the colour map and
// every pixel, stored or in run-length packets, and what its footer points
// at. The reader frees an image whose ID field runs past the end of the file
// and still hands it back, allocates a negative size for a run-length file
// whose colour map does, and leaves the pixels of a cut-short uncompressed
// file unwritten, so that whatever the memory held would be saved as the
// image; the packets of a run-length file, which the tool decodes, have to
// reach its last pixel. A file shorter than a header is no TARGA, but the
// reader takes the bytes it could not read for the rest of the header, and
// made an image of whatever the memory held.
bool targaContentsFitTheFile(const ByteSource& file) {
  const std::optional<TargaHeader> header = readTargaHeader(file);
  if (!header) return false;
  if (pixelDataOffset(*header) > file.size()) return false;
  if (!targaExtensionsFitTheFile(file, *header)) return false;
  // An image over the budget is left to the size check, which names it so.
  if (exceedsPixelBudget(header->width, header->height) || !holdsKnownPixels(*header)) return true;
  if (isRunLength(*header)) {
    TargaPackets packets(file, *header);
    while (packets.next()) {
    }
    return packets.covered();
  }
  return pixelDataOffset(*header) + pixelCount(*header) * targaBytesPer(header->pixelBits) <=
         file.size();
}

// An uncompressed bitmap cut short loads with its missing rows unwritten.
bool bitmapPixelsFitTheFile(const ByteSource& file) {
  const std::optional<BitmapHeader> header = readBitmapHeader(file);
  if (!header) return true;
  const uint32_t compression = header->compression;
  if (compression != kBitmapRgb && compression != kBitmapBitfields &&
      compression != kBitmapAlphaBitfields) {
    return true;
  }
  const int64_t width = header->width;
  const int64_t height = header->height;
  const uint64_t columns = static_cast<uint64_t>(width < 0 ? -width : width);
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  if (exceedsPixelBudget(columns, rows)) return true;  // the size check names it
  const uint64_t rowBytes = (columns * header->bitCount + 31) / 32 * 4;
  // The pixels start at the offset the file header gives, and never before
  // the end of the info header.
  const uint64_t start =
      std::max<uint64_t>(header->pixelOffset, uint64_t{kBitmapFileHeaderSize} + header->infoSize);
  return start + rowBytes * rows <= file.size();
}

}  // namespace

bool passesPreflight(FREE_IMAGE_FORMAT format, const ByteSource& file) {
  switch (format) {
    case FIF_PNG: return pngChunksFitTheFile(file);
    case FIF_ICO: return iconEntriesAreSound(file);
    case FIF_TARGA: return targaContentsFitTheFile(file);
    case FIF_BMP: return bitmapPixelsFitTheFile(file);
    default: return true;
  }
}

}  // namespace imbrix
