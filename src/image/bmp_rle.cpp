#include "image/bmp_rle.h"

#include <cstring>

namespace imbrix {

namespace {

constexpr std::uint32_t kRle8 = 1;

// The codes: a run (a count, then the index) or, after a zero, one of these
// or the length of an absolute run of indexes, padded to an even length.
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kDelta = 2;

}  // namespace

std::optional<std::uint64_t> lastRowEndOfLine(const ByteSource& file) {
  std::uint8_t header[34];
  if (!file.read(0, header, sizeof header) || std::memcmp(header, "BM", 2) != 0) {
    return std::nullopt;
  }
  // The fields read sit where they do in every header of 40 bytes or more.
  const auto height = static_cast<std::int32_t>(littleEndian32(header + 22));
  if (littleEndian32(header + 14) < 40 || littleEndian16(header + 28) != 8 ||
      littleEndian32(header + 30) != kRle8 || height <= 0) {
    return std::nullopt;
  }
  const auto rows = static_cast<std::uint64_t>(height);
  std::uint64_t row = 0;
  std::uint64_t at = littleEndian32(header + 10);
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
