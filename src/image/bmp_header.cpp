#include "image/bmp_header.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace imbrix {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kBasicInfoSize = 40;
constexpr std::uint32_t kBitfields = 3;
constexpr std::uint32_t kAlphaBitfields = 6;

// Where the fields sit, counted from the start of the file.
constexpr std::size_t kFileSizeAt = 2;
constexpr std::size_t kPixelOffsetAt = 10;
constexpr std::size_t kInfoSizeAt = 14;
constexpr std::size_t kCompressionAt = 30;
constexpr std::size_t kMasksAt = kFileHeaderSize + kBasicInfoSize;

bool isLongerInfoSize(std::uint32_t size) {
  return size == 52 || size == 56 || size == 108 || size == 124;
}

// The reader takes red, green and blue masks after the header of a bitfields
// image, and an alpha mask as well for BI_ALPHABITFIELDS.
std::uint32_t masksTheReaderTakes(std::uint32_t compression) {
  if (compression == kBitfields) return 3;
  if (compression == kAlphaBitfields) return 4;
  return 0;
}

}  // namespace

std::optional<Bytes> withBasicInfoHeader(const ByteSource& file, bool headerOnly) {
  std::uint8_t start[kFileHeaderSize + 4];
  if (!file.read(0, start, sizeof start) || std::memcmp(start, "BM", 2) != 0) return std::nullopt;
  const std::uint32_t infoSize = littleEndian32(start + kInfoSizeAt);
  const std::uint32_t pixelOffset = littleEndian32(start + kPixelOffsetAt);
  const std::uint64_t infoEnd = std::uint64_t{kFileHeaderSize} + infoSize;
  if (!isLongerInfoSize(infoSize) || pixelOffset < infoEnd) return std::nullopt;
  Bytes header;
  if (!file.readInto(0, infoEnd, header)) return std::nullopt;

  // A 52-byte header holds no alpha mask; the reader reads one for
  // BI_ALPHABITFIELDS but never uses it, so a zero stands in.
  const std::uint32_t masks = masksTheReaderTakes(littleEndian32(&header[kCompressionAt]));
  Bytes maskBytes(std::size_t{masks} * 4, 0);
  const std::size_t masksInHeader = std::min<std::size_t>(maskBytes.size(), infoEnd - kMasksAt);
  std::copy_n(header.begin() + kMasksAt, masksInHeader, maskBytes.begin());

  // A V5 header may name an embedded ICC profile, at an offset counted from
  // the info header. The 40-byte header has no field for one, so the profile
  // is dropped: its bytes go along unread.
  const std::uint64_t end =
      headerOnly ? std::min<std::uint64_t>(pixelOffset, file.size()) : file.size();
  Bytes rest;
  if (!file.readInto(infoEnd, end - std::min(end, infoEnd), rest)) return std::nullopt;

  Bytes bitmap(header.begin(), header.begin() + kMasksAt);
  bitmap.insert(bitmap.end(), maskBytes.begin(), maskBytes.end());
  bitmap.insert(bitmap.end(), rest.begin(), rest.end());
  // What lies past the info header moves with it.
  const auto moved = [&](std::uint32_t at) {
    return std::uint64_t{at} - infoSize + kBasicInfoSize + maskBytes.size();
  };
  if (moved(pixelOffset) > UINT32_MAX) return std::nullopt;
  putLittleEndian32(&bitmap[kPixelOffsetAt], static_cast<std::uint32_t>(moved(pixelOffset)));
  const std::uint32_t fileSize = littleEndian32(start + kFileSizeAt);
  if (fileSize >= infoEnd && moved(fileSize) <= UINT32_MAX) {
    putLittleEndian32(&bitmap[kFileSizeAt], static_cast<std::uint32_t>(moved(fileSize)));
  }
  putLittleEndian32(&bitmap[kInfoSizeAt], kBasicInfoSize);
  return bitmap;
}

}  // namespace imbrix
