#include "image/hostile_files.h"

#include <cstdint>

#include "support/byte_writer.h"

namespace imbrix::test {

namespace {

// The byte layouts below read best one field a call, as the formats list them.
// clang-format off
std::string targaHeader(unsigned idLength, unsigned type, unsigned width, unsigned height,
                        unsigned bpp) {
  return ByteWriter()
      .bytes({idLength, 0, type})
      .le16(0).le16(0).bytes({0})
      .le16(0).le16(0).le16(width).le16(height)
      .bytes({bpp, bpp == 32 ? 8u : 0u})
      .str();
}

// A run-length true-colour TARGA declaring a colour map of 1000 entries that
// the file does not hold: the reader then allocates a negative size.
std::string rleTargaWithColourMapPastTheEnd() {
  return ByteWriter()
      .bytes({0, 1, 10}).le16(0).le16(1000).bytes({24})
      .le16(0).le16(0).le16(4).le16(4).bytes({16, 0})
      .fill(4, 0x11)
      .str();
}

// One icon entry whose bitmap header says width x height at `bits`.
std::string iconWithBitmapHeader(std::int32_t width, std::int32_t height, unsigned bits) {
  ByteWriter bitmap;
  bitmap.le32(40).le32(static_cast<std::uint32_t>(width)).le32(static_cast<std::uint32_t>(height))
      .le16(1).le16(bits).le32(0).le32(0).le32(0).le32(0).le32(0).le32(0).fill(64, 0);
  return ByteWriter()
      .le16(0).le16(1).le16(1)
      .bytes({16, 16, 0, 0}).le16(1).le16(32)
      .le32(static_cast<std::uint32_t>(bitmap.str().size())).le32(22)
      .text(bitmap.str())
      .str();
}

std::string bitmapFile(std::int32_t width, std::int32_t height, unsigned bits,
                       unsigned compression) {
  return ByteWriter()
      .text("BM").le32(0).le32(0).le32(14 + 40 + 64)
      .le32(40).le32(static_cast<std::uint32_t>(width)).le32(static_cast<std::uint32_t>(height))
      .le16(1).le16(bits).le32(compression).le32(0).le32(0).le32(0).le32(16).le32(0)
      .fill(64, 0).bytes({0, 1})
      .str();
}

std::string pngWithOversizedChunk() {
  return ByteWriter()
      .bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})
      .be32(13).text("IHDR").be32(4).be32(4).bytes({8, 2, 0, 0, 0}).be32(0)
      .be32(0x7FFFFFFF).text("tEXt")
      .str();
}

// A 2x2 RGB TIFF whose main directory carries ISOSpeedRatings, a tag of the
// EXIF sub-directory.
std::string tiffWithExifTagInMainDirectory() {
  struct Entry {
    unsigned tag, type, count, value;
  };
  const unsigned entries = 10;
  const unsigned bitsOffset = 8 + 2 + 12 * entries + 4;
  const unsigned pixelsOffset = bitsOffset + 6;
  const Entry directory[entries] = {
      {256, 3, 1, 2}, {257, 3, 1, 2}, {258, 3, 3, bitsOffset}, {259, 3, 1, 1},
      {262, 3, 1, 2}, {273, 4, 1, pixelsOffset}, {277, 3, 1, 3}, {278, 3, 1, 2},
      {279, 4, 1, 12}, {0x8827, 3, 1, 100},
  };
  ByteWriter file;
  file.text("II").le16(42).le32(8).le16(entries);
  for (const Entry& entry : directory) {
    file.le16(entry.tag).le16(entry.type).le32(entry.count);
    if (entry.type == 3 && entry.count == 1) {
      file.le16(entry.value).le16(0);
    } else {
      file.le32(entry.value);
    }
  }
  return file.le32(0).le16(8).le16(8).le16(8).fill(12, 0x80).str();
}

// An uncompressed two-level TIFF that declares 16384 x 16384 pixels in 154
// bytes: brought to 8 bits it would cost a quarter of a gigabyte.
std::string hugeTwoLevelTiff() {
  const unsigned entries[9][3] = {{256, 4, 16384}, {257, 4, 16384}, {258, 3, 1}, {259, 3, 1},
                                  {262, 3, 1}, {273, 4, 8}, {277, 3, 1}, {278, 4, 16384},
                                  {279, 4, 10}};
  ByteWriter file;
  file.text("II").le16(42).le32(18).fill(10, 0).le16(9);
  for (const auto& entry : entries) file.tiffEntry(entry[0], entry[1], entry[2]);
  return file.le32(0).str();
}

// A 336-byte TIFF whose one directory declares a 1073741824 x 32 grey page
// and ends the file before its link to the next: libtiff reads it as the
// last page.
std::string hugePageWithoutLink() {
  const unsigned entries[9][3] = {{256, 4, 1u << 30}, {257, 3, 32}, {258, 3, 8}, {259, 3, 1},
                                  {262, 3, 1}, {273, 4, 8}, {277, 3, 1}, {278, 3, 32},
                                  {279, 4, 218}};
  ByteWriter file;
  file.text("II").le16(42).le32(226).fill(218, 0).le16(9);
  for (const auto& entry : entries) file.tiffEntry(entry[0], entry[1], entry[2]);
  return file.str();
}

// clang-format on

}  // namespace

std::vector<HostileFile> knownHostileFiles() {
  return {
      {"negative-width.ico", FIF_ICO, iconWithBitmapHeader(-16, 32, 32)},
      {"negative-height.ico", FIF_ICO, iconWithBitmapHeader(16, -32, 32)},
      {"odd-bit-count.ico", FIF_ICO, iconWithBitmapHeader(16, 32, 7)},
      {"id-past-end.tga", FIF_TARGA, targaHeader(200, 10, 4, 4, 24) + std::string(10, '\1')},
      {"huge.tga", FIF_TARGA, targaHeader(0, 2, 65535, 65535, 32)},
      {"rle4-huge.bmp", FIF_BMP, bitmapFile(65536, 65537, 4, 2)},
      {"huge.bmp", FIF_BMP, bitmapFile(100000, 100000, 24, 0)},
      {"oversized-chunk.png", FIF_PNG, pngWithOversizedChunk()},
      {"exif-in-main.tif", FIF_TIFF, tiffWithExifTagInMainDirectory()},
      {"empty.png", FIF_PNG, ""},
      {"cut-short.tga", FIF_TARGA, targaHeader(0, 2, 16, 16, 24) + std::string(384, '\x40')},
      {"cut-short.bmp", FIF_BMP, bitmapFile(16, 16, 24, 0)},
      {"rle-colour-map-past-end.tga", FIF_TARGA, rleTargaWithColourMapPastTheEnd()},
      // Its one raw packet stands for 12 of the 16 pixels, and the file ends
      // four pixels into it.
      {"rle-cut-short.tga", FIF_TARGA,
       targaHeader(0, 10, 4, 4, 16) + std::string(1, '\x0b') + std::string(8, '\x40')},
      {"huge-two-level.tif", FIF_TIFF, hugeTwoLevelTiff()},
      {"huge-without-link.tif", FIF_TIFF, hugePageWithoutLink()},
  };
}

std::vector<std::string> truncations(const std::string& valid) {
  std::vector<std::string> cut;
  for (size_t length : {size_t{0}, size_t{1}, size_t{8}, size_t{17}, size_t{18}, size_t{40},
                        valid.size() / 2, valid.size() - 1}) {
    if (length < valid.size()) cut.push_back(valid.substr(0, length));
  }
  return cut;
}

std::vector<std::string> headerBitFlips(const std::string& valid, size_t headerBytes) {
  std::vector<std::string> flipped;
  for (size_t at = 0; at < headerBytes && at < valid.size(); ++at) {
    std::string copy = valid;
    copy[at] = static_cast<char>(~copy[at]);
    flipped.push_back(copy);
  }
  return flipped;
}

}  // namespace imbrix::test
