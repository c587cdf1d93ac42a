/*
 * Builds BMP, TIFF and PNG files byte by byte from FreeImage bitmaps through ByteWriter, each
 * field laid out as its format defines it. The two bitmap writers share writeInfoHeaderStart.
 * paletteTiff writes each page's data ahead of its directory and chains directories by offset
 * through writeDirectory. rgbaPng wraps zlib-compressed rows in chunks that carry their CRC.
 */
#include "image/real_files.h"

#include <zlib.h>

#include <cstdint>

#include "support/byte_writer.h"
#include "support/images.h"

namespace imbrix::test {

namespace {

unsigned widthOf(FIBITMAP* image) { return FreeImage_GetWidth(image); }
unsigned heightOf(FIBITMAP* image) { return FreeImage_GetHeight(image); }

// clang-format off
struct TiffEntry {
  // Type 3 is a 16-bit SHORT and 4 a 32-bit LONG; value holds the datum itself or an offset to it.
  unsigned tag, type, count, value;
};

void writeDirectory(ByteWriter& file, const std::vector<TiffEntry>& entries, std::uint32_t next) {
  file.le16(static_cast<unsigned>(entries.size()));
  for (const TiffEntry& entry : entries) {
    file.le16(entry.tag).le16(entry.type).le32(entry.count);
    // A single SHORT fills the first two bytes of the four-byte value field, so two zero bytes
    // follow it; anything else takes all four.
    if (entry.type == 3 && entry.count == 1) {
      file.le16(entry.value).le16(0);
    } else {
      file.le32(entry.value);
    }
  }
  file.le32(next);
}

std::string chunk(const std::string& type, const std::string& data) {
  const std::string typed = type + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                          static_cast<uInt>(typed.size()));
  // The length counts the data only, while the CRC covers type and data.
  return ByteWriter().be32(static_cast<std::uint32_t>(data.size())).text(typed)
      .be32(static_cast<std::uint32_t>(crc)).str();
}
// clang-format on

// The fields that every info header begins with, of a 32-bit image.
void writeInfoHeaderStart(ByteWriter& file, FIBITMAP* image, std::uint32_t infoSize,
                          std::uint32_t compression) {
  // Four bytes per pixel keep every row a multiple of four, so no row padding is counted.
  const unsigned pixelBytes = widthOf(image) * 4 * heightOf(image);
  file.le32(infoSize).le32(widthOf(image)).le32(heightOf(image)).le16(1).le16(32);
  file.le32(compression).le32(pixelBytes).le32(2835).le32(2835).le32(0).le32(0);
}

}  // namespace

std::string bitmap32(FIBITMAP* image) {
  const unsigned rowBytes = widthOf(image) * 4;
  const unsigned pixelBytes = rowBytes * heightOf(image);
  ByteWriter file;
  file.text("BM").le32(14 + 40 + pixelBytes).le32(0).le32(14 + 40);
  writeInfoHeaderStart(file, image, 40, 0);
  // Bottom-up rows, as the library keeps them too.
  for (unsigned line = 0; line < heightOf(image); ++line) {
    const BYTE* row = FreeImage_GetScanLine(image, static_cast<int>(line));
    file.text(std::string(reinterpret_cast<const char*>(row), rowBytes));
  }
  return file.str();
}

std::string bitfieldsBitmap32(FIBITMAP* image, std::uint32_t infoSize, const BitmapMasks& masks) {
  const unsigned pixelBytes = widthOf(image) * 4 * heightOf(image);
  // Masks follow a 40-byte header as 12 extra bytes; larger headers hold them. For example, 40
  // gives 66 and 108 gives 122.
  const std::uint32_t pixelsAt = 14 + infoSize + (infoSize == 40 ? 12 : 0);
  ByteWriter file;
  file.text("BM").le32(pixelsAt + pixelBytes).le32(0).le32(pixelsAt);
  writeInfoHeaderStart(file, image, infoSize, 3);
  const std::size_t maskCount = infoSize == 52 || infoSize == 40 ? 3 : 4;
  for (std::size_t i = 0; i < maskCount; ++i) file.le32(masks[i]);
  if (infoSize >= 108) file.text("BGRs");
  // Zero-fills the remaining header fields: at 108 the header, masks and "BGRs" end at 74, leaving
  // 48 bytes.
  file.fill(pixelsAt - file.size(), 0);
  // Which byte a mask selects when it is exactly one whole byte, else -1: 0x00FF0000 gives 2,
  // 0x0000FFF0 gives -1.
  const auto byteOf = [](std::uint32_t mask) -> int {
    for (int byte = 0; byte < 4; ++byte) {
      if (mask == 0xFFu << 8 * byte) return byte;
    }
    return -1;
  };
  const std::size_t channels[] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE, FI_RGBA_ALPHA};
  // The body sees height-1 down to 0; testing before the decrement stops at 0 with no unsigned
  // wraparound.
  for (unsigned line = heightOf(image); line-- > 0;) {
    for (unsigned x = 0; x < widthOf(image); ++x) {
      const Bytes stored = pixelAt(image, x, line);
      // Bytes that no mask selects keep the filler 0x5A.
      Bytes laid(4, 0x5A);
      bool placed = true;
      for (std::size_t i = 0; i < 4; ++i) {
        const int byte = byteOf(masks[i]);
        if (byte >= 0) laid[static_cast<std::size_t>(byte)] = stored[channels[i]];
        // Stays true only while every mask is one whole byte, an alpha mask of 0 also allowed;
        // otherwise the pixel goes out as stored.
        placed = placed && (byte >= 0 || (i == 3 && masks[i] == 0));
      }
      if (!placed) laid = stored;
      for (const std::uint8_t byte : laid) file.bytes({byte});
    }
  }
  return file.str();
}

std::string paletteTiff(const std::vector<FIBITMAP*>& pages, bool declareSamplesPerPixel) {
  const unsigned directoryBytes = 2 + 12 * (declareSamplesPerPixel ? 10 : 9) + 4;
  // Each page's pixels and colour map come first, its directory after them.
  const auto dataBytes = [](FIBITMAP* image) {
    const unsigned pixelBytes = widthOf(image) * heightOf(image);
    // The pixels are padded to an even length, then come three 256-entry channels of 16 bits each,
    // so an 8 x 4 page takes 32 + 1536 = 1568 bytes.
    return pixelBytes + pixelBytes % 2 + 3 * 256 * 2;
  };
  ByteWriter file;
  // The first directory follows the first page's data: for an 8 x 4 page, at 8 + 1568 = 1576.
  file.text("II").le16(42).le32(8 + dataBytes(pages[0]));
  for (size_t page = 0; page < pages.size(); ++page) {
    FIBITMAP* image = pages[page];
    const unsigned pixelBytes = widthOf(image) * heightOf(image);
    const auto pixelsAt = static_cast<unsigned>(file.size());
    for (const std::uint8_t index : pixelRows(image)) file.bytes({index});
    file.fill(pixelBytes % 2, 0);
    const auto colourMapAt = static_cast<unsigned>(file.size());
    const RGBQUAD* palette = FreeImage_GetPalette(image);
    // Scaling by 257 maps 8-bit 255 to 16-bit 65535.
    for (int i = 0; i < 256; ++i) file.le16(palette[i].rgbRed * 257u);
    for (int i = 0; i < 256; ++i) file.le16(palette[i].rgbGreen * 257u);
    for (int i = 0; i < 256; ++i) file.le16(palette[i].rgbBlue * 257u);

    // Tags go in ascending order, with 277 slotted between 273 and 278 when asked for; photometric
    // 3 marks a palette image.
    std::vector<TiffEntry> entries = {{256, 3, 1, widthOf(image)},
                                      {257, 3, 1, heightOf(image)},
                                      {258, 3, 1, 8},
                                      {259, 3, 1, 1},
                                      {262, 3, 1, 3},
                                      {273, 4, 1, pixelsAt}};
    if (declareSamplesPerPixel) entries.push_back({277, 3, 1, 1});
    entries.push_back({278, 3, 1, heightOf(image)});
    entries.push_back({279, 4, 1, pixelBytes});
    entries.push_back({320, 3, 768, colourMapAt});
    const bool last = page + 1 == pages.size();
    // The next page's data begins where this directory ends, and its directory follows that data.
    const unsigned next =
        last ? 0 : static_cast<unsigned>(file.size()) + directoryBytes + dataBytes(pages[page + 1]);
    writeDirectory(file, entries, next);
  }
  return file.str();
}

std::string rgbaPng(FIBITMAP* image) {
  std::string raw;
  for (unsigned y = 0; y < heightOf(image); ++y) {
    raw.push_back(0);  // no filter
    for (unsigned x = 0; x < widthOf(image); ++x) {
      const Bytes pixel = pixelAt(image, x, y);
      raw += {static_cast<char>(pixel[FI_RGBA_RED]), static_cast<char>(pixel[FI_RGBA_GREEN]),
              static_cast<char>(pixel[FI_RGBA_BLUE]), static_cast<char>(pixel[FI_RGBA_ALPHA])};
    }
  }
  // compressBound is the worst case; the string is cut to the size that compress reports.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  // Bit depth 8 and colour type 6 (RGBA), then default compression and filter, and no interlace.
  const std::string header =
      ByteWriter().be32(widthOf(image)).be32(heightOf(image)).bytes({8, 6, 0, 0, 0}).str();
  return ByteWriter().bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}).str() +
         chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}

}  // namespace imbrix::test
