#include "image/formats/bmp_header.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace imbrix {

namespace {

// Where the fields sit, counted from the start of the file.
constexpr std::size_t kFileSizeAt = 2;
constexpr std::size_t kPixelOffsetAt = 10;
constexpr std::size_t kInfoSizeAt = 14;
constexpr std::size_t kWidthAt = 18;
constexpr std::size_t kHeightAt = 22;
constexpr std::size_t kBitCountAt = 28;
constexpr std::size_t kCompressionAt = 30;
// Of a V5 header: the colour space, then the profile's offset from the start
// of the info header and its size.
constexpr std::size_t kColourSpaceAt = kBitmapFileHeaderSize + 56;
constexpr std::size_t kProfileDataAt = kBitmapFileHeaderSize + 112;


// The reader takes red, green and blue masks after the header of a bitfields
// image, and an alpha mask as well for BI_ALPHABITFIELDS.
std::size_t masksTheReaderTakes(std::uint32_t compression) {
  if (compression == kBitmapBitfields) return 3;
  if (compression == kBitmapAlphaBitfields) return 4;
  return 0;
}

}  // namespace

std::optional<BitmapHeader> readBitmapHeader(const ByteSource& file) {
  std::uint8_t bytes[kCompressionAt + 4];
  if (!file.read(0, bytes, sizeof bytes) || std::memcmp(bytes, "BM", 2) != 0) return std::nullopt;
  const BitmapHeader header{littleEndian32(bytes + kFileSizeAt),
                            littleEndian32(bytes + kPixelOffsetAt),
                            littleEndian32(bytes + kInfoSizeAt),
                            static_cast<std::int32_t>(littleEndian32(bytes + kWidthAt)),
                            static_cast<std::int32_t>(littleEndian32(bytes + kHeightAt)),
                            littleEndian16(bytes + kBitCountAt),
                            littleEndian32(bytes + kCompressionAt)};
  if (header.infoSize < kBitmapBasicInfoSize) return std::nullopt;
  return header;
}

bool isLongerInfoSize(std::uint32_t size) {
  return size == 52 || size == 56 || size == 108 || size == 124;
}

std::optional<Splice> withBasicInfoHeader(const ByteSource& file) {
  const std::optional<BitmapHeader> bitmap = readBitmapHeader(file);
  if (!bitmap) return std::nullopt;
  const std::uint64_t infoEnd = std::uint64_t{kBitmapFileHeaderSize} + bitmap->infoSize;
  if (!isLongerInfoSize(bitmap->infoSize) || bitmap->pixelOffset < infoEnd) return std::nullopt;
  Bytes header;
  if (!file.readInto(0, infoEnd, header)) return std::nullopt;

  Bytes basic(header.begin(), header.begin() + kBitmapMasksAt);
  // A 52-byte header holds no alpha mask; the reader reads one for
  // BI_ALPHABITFIELDS but never uses it, so a zero stands in.
  const std::size_t maskBytes = masksTheReaderTakes(bitmap->compression) * 4u;
  const std::uint8_t* masks = &header[kBitmapMasksAt];
  basic.insert(basic.end(), masks, masks + std::min(maskBytes, header.size() - kBitmapMasksAt));
  basic.resize(kBitmapMasksAt + maskBytes, 0);
  // What lies past the info header moves with it.
  const auto moved = [&](std::uint32_t at) { return at - infoEnd + basic.size(); };
  if (moved(bitmap->pixelOffset) > UINT32_MAX) return std::nullopt;
  putLittleEndian32(&basic[kPixelOffsetAt], static_cast<std::uint32_t>(moved(bitmap->pixelOffset)));
  if (bitmap->fileSize >= infoEnd && moved(bitmap->fileSize) <= UINT32_MAX) {
    putLittleEndian32(&basic[kFileSizeAt], static_cast<std::uint32_t>(moved(bitmap->fileSize)));
  }
  putLittleEndian32(&basic[kInfoSizeAt], kBitmapBasicInfoSize);
  // A V5 header may name an embedded ICC profile, at an offset counted from
  // the info header. The 40-byte header has no field for one: its bytes go
  // along unread by the reader.
  return Splice{ownBytes(std::move(basic)), sourceRange(infoEnd, file.size() - infoEnd)};
}

std::optional<ByteRange> embeddedBitmapProfile(const ByteSource& file) {
  const std::optional<BitmapHeader> bitmap = readBitmapHeader(file);
  std::uint8_t colourSpace[4];
  std::uint8_t profile[8];
  if (!bitmap || bitmap->infoSize != kBitmapV5InfoSize || !file.read(kColourSpaceAt, colourSpace, 4) ||
      littleEndian32(colourSpace) != kBitmapProfileEmbedded || !file.read(kProfileDataAt, profile, 8)) {
    return std::nullopt;
  }
  const ByteRange range{std::uint64_t{kBitmapFileHeaderSize} + littleEndian32(profile),
                        littleEndian32(profile + 4)};
  if (range.size == 0 || !file.contains(range.at, range.size)) return std::nullopt;
  return range;
}

}  // namespace imbrix
