/*
 * Builds icon files byte by byte. maskedIconEntry lays out one bitmap entry: header, palette,
 * colour rows, then AND mask. iconImageOf reads the size and depth an entry's own header declares.
 * iconFile writes the six-byte header, one sixteen-byte record per image, then the images' data in
 * that same order. The Bytes overload derives each record through iconImageOf, so records agree
 * with the data, and every multi-byte field goes out little-endian through put.
 */
#include "support/icon_file.h"

#include <string>

#include "support/bitmap_file.h"

namespace imbrix::test {

namespace {

// Appends the low byteCount bytes of value, least significant first, dropping the rest: put(out,
// 0x12345, 2) appends 0x45, 0x23.
void put(Bytes& out, std::uint64_t value, unsigned byteCount) {
  for (unsigned i = 0; i < byteCount; ++i) out.push_back(static_cast<std::uint8_t>(value >> 8 * i));
}

// The square the AND mask hides, y counted from the top.
bool masked(unsigned x, unsigned y) { return x < 10 && y < 10; }

unsigned bigEndian32(const Bytes& data, std::size_t at) {
  return unsigned{data.at(at)} << 24 | unsigned{data.at(at + 1)} << 16 |
         unsigned{data.at(at + 2)} << 8 | data.at(at + 3);
}

unsigned littleEndian32(const Bytes& data, std::size_t at) {
  return unsigned{data.at(at)} | unsigned{data.at(at + 1)} << 8 | unsigned{data.at(at + 2)} << 16 |
         unsigned{data.at(at + 3)} << 24;
}

}  // namespace

IconImage iconImageOf(const Bytes& data) {
  // A PNG stream gives its size in its header chunk, a bitmap in its own,
  // whose height counts the mask's rows too.
  const bool png = data.at(0) == 0x89;
  // A PNG's width sits at offset 16, after the 8-byte signature and the header chunk's length and
  // type.
  const unsigned width = png ? bigEndian32(data, 16) : littleEndian32(data, 4);
  // A 32 x 32 bitmap declares height 64 (colour rows plus mask rows), giving 32.
  const unsigned height = png ? bigEndian32(data, 20) : littleEndian32(data, 8) / 2;
  const unsigned bitCount = png ? 32 : data.at(14);
  // Only 1 and 4 bits get a colour count (2 or 16); 8 bits and up record 0.
  return IconImage{width, height, bitCount <= 4 ? 1u << bitCount : 0, bitCount, data};
}

Bytes iconFile(const std::vector<IconImage>& images) {
  Bytes file;
  put(file, 0, 2);
  put(file, 1, 2);
  put(file, images.size(), 2);
  // Data starts after the header and every record: for two images, at 6 + 32 = 38.
  std::uint64_t offset = 6 + 16 * images.size();
  for (const IconImage& image : images) {
    put(file, image.width < 256 ? image.width : 0, 1);
    put(file, image.height < 256 ? image.height : 0, 1);
    put(file, image.colourCount, 1);
    put(file, 0, 1);
    put(file, 1, 2);
    put(file, image.bitCount, 2);
    put(file, image.data.size(), 4);
    put(file, offset, 4);
    // Offsets follow one another in the order the loop below appends the data.
    offset += image.data.size();
  }
  for (const IconImage& image : images)
    file.insert(file.end(), image.data.begin(), image.data.end());
  return file;
}

Bytes iconFile(const std::vector<Bytes>& entries) {
  std::vector<IconImage> images;
  images.reserve(entries.size());
  for (const Bytes& data : entries) images.push_back(iconImageOf(data));
  return iconFile(images);
}

Bytes maskedIconEntry(unsigned size, unsigned bpp, unsigned seed) {
  const unsigned colours = bpp <= 8 ? 1u << bpp : 0;
  // Rows pad to four bytes: size 10 at 4 bits gives (40 + 31) / 32 * 4 = 8 bytes, its mask row 4.
  const unsigned colourRow = (size * bpp + 31) / 32 * 4;
  const unsigned maskRow = (size + 31) / 32 * 4;
  BitmapInfo info;
  info.width = static_cast<std::int32_t>(size);
  info.height = static_cast<std::int32_t>(size * 2);  // the colour rows and the mask rows
  info.bitCount = bpp;
  info.imageSize = (colourRow + maskRow) * size;
  const std::string header = bitmapInfoHeader(info);
  Bytes entry(header.begin(), header.end());
  for (unsigned i = 0; i < colours; ++i) {
    // Blue, green, red and a zero byte, varied by index and seed so entries differ.
    put(entry, (i * 37 + seed) % 256 | ((i * 11) % 256) << 8 | ((255 - i) % 256) << 16, 4);
  }
  // Rows are stored bottom-up.
  for (unsigned row = size; row-- > 0;) {
    Bytes bits(colourRow, 0);
    for (unsigned x = 0; x < size; ++x) {
      // Below 16 bits this is a palette index under the colour count; above, a pattern reduced mod
      // 251.
      const unsigned value = (x * 5 + row * 3 + seed) % (colours > 0 ? colours : 251);
      if (bpp == 1) {
        bits[x / 8] |= static_cast<std::uint8_t>(value << (7 - x % 8));
      } else if (bpp == 4) {
        bits[x / 2] |= static_cast<std::uint8_t>(value << (x % 2 == 0 ? 4 : 0));
      } else if (bpp == 8) {
        bits[x] = static_cast<std::uint8_t>(value);
      } else {
        const unsigned channels = bpp / 8;
        for (unsigned c = 0; c < channels; ++c) {
          // Each byte of a wider pixel is the value plus 60 per position: x = 1, row = 0, seed = 0
          // at 24 bits gives 5, 65, 125.
          bits[x * channels + c] = static_cast<std::uint8_t>(value + 60 * c);
        }
        if (channels == 4) bits[x * 4 + 3] = static_cast<std::uint8_t>((x * 16 + row) % 256);
      }
    }
    entry.insert(entry.end(), bits.begin(), bits.end());
  }
  // Mask rows follow all colour rows, also bottom-up, so row counts from the top as masked
  // expects.
  for (unsigned row = size; row-- > 0;) {
    Bytes bits(maskRow, 0);
    for (unsigned x = 0; x < size; ++x) {
      // A set bit hides the pixel; at 32 bits none is set, leaving alpha alone to decide.
      if (bpp != 32 && masked(x, row)) bits[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    entry.insert(entry.end(), bits.begin(), bits.end());
  }
  return entry;
}

}  // namespace imbrix::test
