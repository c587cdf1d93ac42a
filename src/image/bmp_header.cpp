#include "image/bmp_header.h"

#include <algorithm>
#include <cstddef>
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
std::size_t masksTheReaderTakes(std::uint32_t compression) {
  if (compression == kBitfields) return 3;
  if (compression == kAlphaBitfields) return 4;
  return 0;
}

}  // namespace

std::optional<Splice> withBasicInfoHeader(const ByteSource& file) {
  std::uint8_t start[kFileHeaderSize + 4];
  if (!file.read(0, start, sizeof start) || std::memcmp(start, "BM", 2) != 0) return std::nullopt;
  const std::uint32_t infoSize = littleEndian32(start + kInfoSizeAt);
  const std::uint32_t pixelOffset = littleEndian32(start + kPixelOffsetAt);
  const std::uint64_t infoEnd = std::uint64_t{kFileHeaderSize} + infoSize;
  if (!isLongerInfoSize(infoSize) || pixelOffset < infoEnd) return std::nullopt;
  Bytes header;
  if (!file.readInto(0, infoEnd, header)) return std::nullopt;

  Bytes basic(header.begin(), header.begin() + kMasksAt);
  // A 52-byte header holds no alpha mask; the reader reads one for
  // BI_ALPHABITFIELDS but never uses it, so a zero stands in.
  const std::size_t maskBytes = masksTheReaderTakes(littleEndian32(&header[kCompressionAt])) * 4u;
  const std::uint8_t* masks = &header[kMasksAt];
  basic.insert(basic.end(), masks, masks + std::min(maskBytes, header.size() - kMasksAt));
  basic.resize(kMasksAt + maskBytes, 0);
  // What lies past the info header moves with it.
  const auto moved = [&](std::uint32_t at) { return at - infoEnd + basic.size(); };
  if (moved(pixelOffset) > UINT32_MAX) return std::nullopt;
  putLittleEndian32(&basic[kPixelOffsetAt], static_cast<std::uint32_t>(moved(pixelOffset)));
  const std::uint32_t fileSize = littleEndian32(start + kFileSizeAt);
  if (fileSize >= infoEnd && moved(fileSize) <= UINT32_MAX) {
    putLittleEndian32(&basic[kFileSizeAt], static_cast<std::uint32_t>(moved(fileSize)));
  }
  putLittleEndian32(&basic[kInfoSizeAt], kBasicInfoSize);
  // A V5 header may name an embedded ICC profile, at an offset counted from
  // the info header. The 40-byte header has no field for one, so the profile
  // is dropped: its bytes go along unread.
  return Splice{ownBytes(std::move(basic)), sourceRange(infoEnd, file.size() - infoEnd)};
}

}  // namespace imbrix
