#pragma once

#include <cstdint>
#include <optional>

#include "image/formats/byte_source.h"
#include "image/formats/splice.h"

namespace imbrix {

// The fields of a bitmap's file header and of the start of its info header,
// which every info header of 40 bytes or more begins alike, as stored.
struct BitmapHeader {
  std::uint32_t fileSize;
  std::uint32_t pixelOffset;  // from the start of the file
  std::uint32_t infoSize;
  std::int32_t width;
  std::int32_t height;  // negative for rows stored top row first
  std::uint16_t bitCount;
  std::uint32_t compression;
};

constexpr std::uint32_t kBitmapFileHeaderSize = 14;
constexpr std::uint32_t kBitmapBasicInfoSize = 40;
constexpr std::uint32_t kBitmapV5InfoSize = 124;
// A V5 header's colour space when it embeds an ICC profile, 'MBED'.
constexpr std::uint32_t kBitmapProfileEmbedded = 0x4D424544;
// Where a 40-byte header's masks follow it, and a longer one holds them.
constexpr std::uint32_t kBitmapMasksAt = kBitmapFileHeaderSize + kBitmapBasicInfoSize;

// Compressions of the info header.
constexpr std::uint32_t kBitmapRgb = 0;
constexpr std::uint32_t kBitmapRle8 = 1;
constexpr std::uint32_t kBitmapBitfields = 3;
constexpr std::uint32_t kBitmapAlphaBitfields = 6;

// Nothing when the file does not start as a bitmap whose info header has 40
// bytes or more.
std::optional<BitmapHeader> readBitmapHeader(const ByteSource& file);

// The 52- and 56-byte headers, V4 and V5: each begins as the 40-byte one
// does, then holds the masks.
bool isLongerInfoSize(std::uint32_t size);

// FreeImage 3.18 as Debian builds it reads a bitmap only when its info header
// is the 40-byte BITMAPINFOHEADER; it refuses the 52- and 56-byte headers and
// the V4 (108-byte) and V5 (124-byte) ones that most software writes today.
// This gives such a file as the same bitmap with a 40-byte header: the masks
// of a bitfields image, which the longer headers keep inside, follow the
// header as the reader expects them there, the file header's offsets move
// with the bytes, and the palette and pixels stay as they are.
//
// Nothing is given (the file is read as it stands) when the file is not a
// bitmap with one of those headers, or when its pixels are said to start
// inside its header. A V5 header's embedded profile, for which the 40-byte
// header has no field, is read apart (embeddedBitmapProfile).
std::optional<Splice> withBasicInfoHeader(const ByteSource& file);

// Where the ICC profile embedded in a V5 header lies ('MBED'). Nothing when
// the header is no V5 one, embeds no profile or names one outside the file.
std::optional<ByteRange> embeddedBitmapProfile(const ByteSource& file);

}  // namespace imbrix
