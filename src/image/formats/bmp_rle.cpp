#include "image/formats/bmp_rle.h"

#include "image/formats/bmp_header.h"

namespace imbrix {

namespace {

// The codes: a run (a count, then the index) or, after a zero, one of these
// or the length of an absolute run of indexes, padded to an even length.
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kDelta = 2;

}  // namespace

std::optional<std::uint64_t> lastRowEndOfLine(const ByteSource& file) {
  const std::optional<BitmapHeader> header = readBitmapHeader(file);
  if (!header || header->bitCount != 8 || header->compression != kBitmapRle8 ||
      header->height <= 0) {
    return std::nullopt;
  }
  const auto rows = static_cast<std::uint64_t>(header->height);
  std::uint64_t row = 0;
  std::uint64_t at = header->pixelOffset;
  std::uint8_t code[4];
  while (file.read(at, code, 2)) {
    if (code[0] != 0) {
      at += 2;
    } else if (code[1] == kEndOfLine) {
      if (++row == rows) return at + 1;
      at += 2;
    } else if (code[1] == kRleEndOfBitmap) {
      return std::nullopt;
    } else if (code[1] == kDelta) {
      if (!file.read(at + 2, code + 2, 2)) return std::nullopt;
      row += code[3];
      if (row >= rows) return std::nullopt;
      at += 4;
    } else {
      at += 2u + code[1] + (code[1] & 1u);
    }
  }
  return std::nullopt;
}

}  // namespace imbrix
