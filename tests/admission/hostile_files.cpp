#include "admission/hostile_files.h"

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "support/bitmap_file.h"
#include "support/byte_writer.h"
#include "support/icon_file.h"
#include "support/targa_file.h"
#include "support/tiff_file.h"

namespace imbrix::test {

namespace {

std::string targaHeader(unsigned idLength, unsigned type, unsigned width, unsigned height,
                        unsigned bpp) {
  // No colour map; 8 alpha bits at 32 bits a pixel.
  return targaFileHeader(
      TargaFields{idLength, type, 0, 0, width, height, bpp, bpp == 32 ? 8u : 0u});
}

// A run-length true-colour TARGA declaring a colour map of 1000 entries that
// the file does not hold: the reader then allocates a negative size.
std::string rleTargaWithColourMapPastTheEnd() {
  TargaFields fields;
  fields.type = 10;
  fields.mapLength = 1000;
  fields.mapEntryBits = 24;
  fields.width = 4;
  fields.height = 4;
  fields.bits = 16;
  return targaFileHeader(fields) + std::string(4, '\x11');
}

// A TARGA 2.0 file of 4 x 3 pixels at 24 bits whose footer names an
// extension area at `extensionOffset` (0: right after the pixels), which
// names a postage stamp of `stampWidth` x `stampHeight` pixels followed by
// `stampBytes` bytes; the library reads as many pixels as the stamp's size
// says from a buffer of the bytes that follow it.
std::string targaWithPostageStamp(unsigned stampWidth, unsigned stampHeight,
                                  unsigned stampBytes, std::uint32_t extensionOffset = 0) {
  const std::string image = targaHeader(0, 2, 4, 3, 24) + std::string(36, '\x40');
  const auto areaAt = static_cast<std::uint32_t>(image.size());
  ByteWriter area;
  area.le16(495).fill(484, 0).le32(areaAt + 495).le32(0).bytes({0});
  return ByteWriter()
      .text(image)
      .text(area.str())
      .bytes({stampWidth, stampHeight})
      .fill(stampBytes, 0x22)
      .le32(extensionOffset == 0 ? areaAt : extensionOffset)
      .le32(0)
      .text(std::string("TRUEVISION-XFILE.\0", 18))
      .str();
}

// One icon entry whose bitmap header says width x height at `bits`, its
// record 16 x 16 at 32 bits.
std::string iconWithBitmapHeader(std::int32_t width, std::int32_t height, unsigned bits) {
  const BitmapInfo info{40, width, height, bits};
  const std::string bitmap = bitmapInfoHeader(info) + std::string(64, '\0');
  return asText(iconFile({IconImage{16, 16, 0, 32, Bytes(bitmap.begin(), bitmap.end())}}));
}

// A bitmap of 16 colours, all black, whose pixels are two bytes.
std::string bitmapDeclaring(std::int32_t width, std::int32_t height, unsigned bits,
                            unsigned compression) {
  const BitmapInfo info{40, width, height, bits, compression, 0, 0, 16};
  return bitmapFile(bitmapInfoHeader(info) + std::string(64, '\0'), std::string("\0\1", 2), false);
}

// The byte layout reads best one field a call, as the format lists them.
// clang-format off
std::string pngWithOversizedChunk() {
  return ByteWriter()
      .bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})
      .be32(13).text("IHDR").be32(4).be32(4).bytes({8, 2, 0, 0, 0}).be32(0)
      .be32(0x7FFFFFFF).text("tEXt")
      .str();
}
// clang-format on

// A 2x2 RGB TIFF whose main directory carries ISOSpeedRatings, a tag of the
// EXIF sub-directory.
std::string tiffWithExifTagInMainDirectory() {
  TiffPage page;
  page.fields = {tiffShorts(256, {2}, false),       tiffShorts(257, {2}, false),
                 tiffShorts(258, {8, 8, 8}, false), tiffShorts(259, {1}, false),
                 tiffShorts(262, {2}, false),       tiffShorts(277, {3}, false),
                 tiffShorts(278, {2}, false),       tiffShorts(0x8827, {100}, false)};
  page.strip = Bytes(12, 0x80);
  return asText(tiffFile({page}, TiffLayout{false, false, true}));
}

// A grey page of 8 bits a sample, uncompressed, in one strip.
TiffPage greyTiffPage(TiffField width, TiffField height, std::size_t stripBytes) {
  TiffPage page;
  page.fields = {std::move(width),
                 std::move(height),
                 tiffShorts(258, {8}, false),
                 tiffShorts(259, {1}, false),
                 tiffShorts(262, {1}, false),
                 tiffShorts(277, {1}, false)};
  page.fields.push_back(TiffField{278, page.fields[1].type, 1, page.fields[1].value});
  page.strip = Bytes(stripBytes, 0);
  return page;
}

// An uncompressed two-level TIFF that declares 16384 x 16384 pixels in 132
// bytes: brought to 8 bits it would cost a quarter of a gigabyte.
std::string hugeTwoLevelTiff() {
  TiffPage page = greyTiffPage(tiffLong(256, 16384, false), tiffLong(257, 16384, false), 10);
  page.fields[2] = tiffShorts(258, {1}, false);
  return asText(tiffFile({page}, false));
}

// A 336-byte TIFF whose one directory declares a 1073741824 x 32 grey page
// and ends the file before its link to the next: libtiff reads it as the
// last page.
std::string hugePageWithoutLink() {
  const Bytes file = tiffFile(
      {greyTiffPage(tiffLong(256, 1u << 30, false), tiffShorts(257, {32}, false), 218)}, false);
  return asText(Bytes(file.begin(), file.end() - 4));
}

}  // namespace

std::vector<HostileFile> knownHostileFiles() {
  return {
      {"negative-width.ico", FIF_ICO, iconWithBitmapHeader(-16, 32, 32)},
      {"negative-height.ico", FIF_ICO, iconWithBitmapHeader(16, -32, 32)},
      {"odd-bit-count.ico", FIF_ICO, iconWithBitmapHeader(16, 32, 7)},
      {"id-past-end.tga", FIF_TARGA, targaHeader(200, 10, 4, 4, 24) + std::string(10, '\1')},
      {"huge.tga", FIF_TARGA, targaHeader(0, 2, 65535, 65535, 32)},
      {"rle4-huge.bmp", FIF_BMP, bitmapDeclaring(65536, 65537, 4, 2)},
      {"huge.bmp", FIF_BMP, bitmapDeclaring(100000, 100000, 24, 0)},
      {"oversized-chunk.png", FIF_PNG, pngWithOversizedChunk()},
      {"exif-in-main.tif", FIF_TIFF, tiffWithExifTagInMainDirectory()},
      {"empty.png", FIF_PNG, ""},
      // Shorter than their headers: the readers took the bytes they could
      // not read for the rest, and the TARGA one made an image of them.
      {"header-cut-short.tga", FIF_TARGA, targaHeader(0, 2, 16, 16, 32).substr(0, 17)},
      {"one-byte.ico", FIF_ICO, std::string(1, '\0')},
      {"cut-short.tga", FIF_TARGA, targaHeader(0, 2, 16, 16, 24) + std::string(384, '\x40')},
      {"cut-short.bmp", FIF_BMP, bitmapDeclaring(16, 16, 24, 0)},
      {"rle-colour-map-past-end.tga", FIF_TARGA, rleTargaWithColourMapPastTheEnd()},
      // Its one raw packet stands for 12 of the 16 pixels, and the file ends
      // four pixels into it.
      {"rle-cut-short.tga", FIF_TARGA,
       targaHeader(0, 10, 4, 4, 16) + std::string(1, '\x0b') + std::string(8, '\x40')},
      // The library's run-length decoder sized its buffer as the bytes after
      // the header over the height: on these it took fewer bytes a pixel than
      // the file stores and wrote past the image, read packets from the heap,
      // or, failing to allocate a terabyte, went on with a freed image.
      {"rle16-packets-across-the-buffer.tga", FIF_TARGA,
       targaHeader(0, 10, 1, 8, 16) + std::string("\x86\x41\x81\x80\x41\x41\x00\x00", 8)},
      {"rle-fewer-bytes-than-rows.tga", FIF_TARGA, targaHeader(0, 11, 1, 4, 8) + "\x87\x41"},
      {"rle-terabyte-tail.tga", FIF_TARGA, targaHeader(0, 10, 4, 4, 24) + "\x8f\x10\x20\x30",
       1ULL << 40},
      {"stamp-past-footer.tga", FIF_TARGA, targaWithPostageStamp(255, 255, 3)},
      {"stamp-one-byte-short.tga", FIF_TARGA, targaWithPostageStamp(2, 2, 11)},
      {"extension-area-past-end.tga", FIF_TARGA, targaWithPostageStamp(0, 0, 0, 1000)},
      {"huge-two-level.tif", FIF_TIFF, hugeTwoLevelTiff()},
      {"huge-without-link.tif", FIF_TIFF, hugePageWithoutLink()},
  };
}

void writeHostileFile(const std::string& path, const HostileFile& file) {
  std::ofstream(path, std::ios::binary) << file.bytes;
  if (file.sparseSize != 0 && truncate(path.c_str(), static_cast<off_t>(file.sparseSize)) != 0) {
    throw std::runtime_error("cannot extend " + path);
  }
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
