/*
 * Takes a PNG file held in a string apart for comparison. It checks the 8-byte signature and then
 * walks the chunks, reading each big-endian length and type and checking each CRC-32. Chunks other
 * than IDAT are kept as type plus data. The IDAT data is joined into one zlib stream, which is
 * then inflated into rows. Problems are reported as non-fatal gtest expectations, so a malformed
 * file still yields whatever parts were read.
 */
#include "parallel_png/png_chunks.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace imbrix::test {

namespace {

// Reads the four bytes at `at` as a big-endian number, so bytes 00 00 20 00 give 8192; the caller
// must keep at + 4 within the string.
std::uint32_t bigEndian(const std::string& bytes, size_t at) {
  std::uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

Bytes inflated(const Bytes& stream) {
  z_stream inflater{};
  EXPECT_EQ(inflateInit(&inflater), Z_OK);
  inflater.next_in = const_cast<Bytef*>(stream.data());
  inflater.avail_in = static_cast<uInt>(stream.size());
  Bytes rows;
  int result = Z_OK;
  // Stops on Z_STREAM_END, or on any error, including Z_BUF_ERROR when the input ends before the
  // stream does; the output of the last call is still appended.
  while (result == Z_OK) {
    unsigned char piece[1 << 16];
    inflater.next_out = piece;
    inflater.avail_out = sizeof piece;
    result = inflate(&inflater, Z_NO_FLUSH);
    rows.insert(rows.end(), piece, piece + (sizeof piece - inflater.avail_out));
  }
  EXPECT_EQ(result, Z_STREAM_END) << "the image data does not inflate";
  EXPECT_EQ(inflater.avail_in, 0u) << "bytes after the zlib stream";
  inflateEnd(&inflater);
  return rows;
}

}  // namespace

PngParts pngParts(const std::string& file) {
  PngParts parts;
  EXPECT_EQ(file.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << "no PNG signature";
  size_t at = 8;
  // A chunk takes 12 bytes besides its data: length, type and CRC, 4 each. A shorter tail ends the
  // walk and is caught by the size check after the loop.
  while (at + 12 <= file.size()) {
    const std::uint32_t length = bigEndian(file, at);
    const std::string type = file.substr(at + 4, 4);
    // A length running past the end stops the walk with `at` short of the size, instead of reading
    // out of range.
    if (at + 12 + length > file.size()) break;
    const auto* typeAndData = reinterpret_cast<const Bytef*>(file.data() + at + 4);
    // The CRC covers the type and data but not the length.
    EXPECT_EQ(crc32(0, typeAndData, 4 + length), bigEndian(file, at + 8 + length))
        << "CRC of " << type;
    const std::string data = file.substr(at + 8, length);
    if (type == "IDAT") {
      // Once for a run of chunks: image data split by another chunk shows.
      if (parts.chunks.empty() || parts.chunks.back() != type) parts.chunks.push_back(type);
      ++parts.imageChunks;
      parts.imageData.insert(parts.imageData.end(), data.begin(), data.end());
    } else {
      parts.chunks.push_back(type + data);
    }
    at += 12 + length;
  }
  EXPECT_EQ(at, file.size()) << "a chunk cut short";
  // The last entry must be exactly "IEND", that is, an IEND chunk with no data.
  EXPECT_FALSE(parts.chunks.empty() || parts.chunks.back() != "IEND") << "no IEND at the end";
  parts.rows = inflated(parts.imageData);
  return parts;
}

}  // namespace imbrix::test
