/*
 * Builds a PNG byte by byte with zlib. Each row of the image becomes a filter byte followed by its
 * pixels as R, G, B, A bytes. The rows are deflated into one IDAT chunk, and chunk() frames IHDR,
 * IDAT and IEND with their lengths and checksums behind the PNG signature.
 */
#include "support/png_file.h"

#include <zlib.h>

#include <cstdint>

#include "support/byte_writer.h"
#include "support/images.h"

namespace imbrix::test {

namespace {

// A chunk is the data's length (big-endian, not counting the type), then the type and data, then
// the CRC-32 of type and data together; IEND's empty data gives length 0.
std::string chunk(const std::string& type, const std::string& data) {
  const std::string typed = type + data;
  const uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
  return ByteWriter()
      .be32(static_cast<std::uint32_t>(data.size()))
      .text(typed)
      .be32(static_cast<std::uint32_t>(crc))
      .str();
}
}  // namespace

std::string rgbaPng(FIBITMAP* image) {
  std::string raw;
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
    // Filter type 0 means the row's bytes stand as they are, so a 2-pixel row takes 1 + 2 × 4 = 9
    // bytes.
    raw.push_back(0);  // no filter
    for (unsigned x = 0; x < FreeImage_GetWidth(image); ++x) {
      const Bytes pixel = pixelAt(image, x, y);
      raw += {static_cast<char>(pixel[FI_RGBA_RED]), static_cast<char>(pixel[FI_RGBA_GREEN]),
              static_cast<char>(pixel[FI_RGBA_BLUE]), static_cast<char>(pixel[FI_RGBA_ALPHA])};
    }
  }
  // compressBound gives the worst-case size; compress writes the real size back into packedSize,
  // which the resize below trims to.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  // Width and height, then bit depth 8, colour type 6 (RGBA), and compression, filter and
  // interlace methods 0.
  const std::string header = ByteWriter()
                                 .be32(FreeImage_GetWidth(image))
                                 .be32(FreeImage_GetHeight(image))
                                 .bytes({8, 6, 0, 0, 0})
                                 .str();
  return ByteWriter().bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}).str() +
         chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}

}  // namespace imbrix::test
