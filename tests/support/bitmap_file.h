#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "support/byte_writer.h"

namespace imbrix::test {

// Bitmaps laid out byte by byte, as other software and damaged files hold
// them. Header-only and free of FreeImage: the fuzz seed maker builds the
// hostile files with it too.

// The fields of an info header that the fixtures set; the others are zero
// and the planes 1.
struct BitmapInfo {
  std::uint32_t size = 40;  // as the header declares it
  std::int32_t width = 0, height = 0;
  unsigned bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 0;
  std::uint32_t pixelsPerMetre = 0;  // across and down
  std::uint32_t coloursUsed = 0;
};

// The 40 bytes that every info header begins with, as an icon entry holds
// it too; a longer header's own fields follow them.
inline std::string bitmapInfoHeader(const BitmapInfo& info) {
  return ByteWriter()
      .le32(info.size)
      .le32(static_cast<std::uint32_t>(info.width))
      .le32(static_cast<std::uint32_t>(info.height))
      .le16(1)
      .le16(info.bitCount)
      .le32(info.compression)
      .le32(info.imageSize)
      .le32(info.pixelsPerMetre)
      .le32(info.pixelsPerMetre)
      .le32(info.coloursUsed)
      .le32(0)
      .str();
}

// A bitmap file: its file header, then `header` (the info header and any
// masks and colour table after it) and the pixels. The file header declares
// the file's size, or 0 where `declareSize` is false, as some writers leave it.
inline std::string bitmapFile(const std::string& header, const std::string& pixels,
                              bool declareSize = true) {
  const auto pixelsAt = static_cast<std::uint32_t>(14 + header.size());
  const auto size = static_cast<std::uint32_t>(pixelsAt + pixels.size());
  return ByteWriter()
      .text("BM")
      .le32(declareSize ? size : 0)
      .le32(0)
      .le32(pixelsAt)
      .text(header)
      .text(pixels)
      .str();
}

// Where the codes of an rle8Bitmap start: after its headers and 16 colours.
constexpr std::uint32_t kRle8CodesAt = 14 + 40 + 16 * 4;

// A 4-pixel-wide RLE8 bitmap of 16 colours with the codes given.
inline std::string rle8Bitmap(std::int32_t height, std::initializer_list<unsigned> codes,
                              unsigned bits = 8, unsigned compression = 1) {
  BitmapInfo info;
  info.width = 4;
  info.height = height;
  info.bitCount = bits;
  info.compression = compression;
  info.coloursUsed = 16;
  ByteWriter colours;
  for (unsigned i = 0; i < 16; ++i) colours.bytes({i * 16, 255 - i * 8, i * 5, 0});
  return bitmapFile(bitmapInfoHeader(info) + colours.str(), ByteWriter().bytes(codes).str(), false);
}

}  // namespace imbrix::test
