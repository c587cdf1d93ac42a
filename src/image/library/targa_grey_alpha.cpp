/*
 * Decodes a 16-bit grey-and-alpha TARGA into a 32-bit FreeImage image, reading either stored rows
 * or run-length packets. Both paths feed one PixelsInFileOrder cursor, which takes pixels in the
 * order the file stores them. The cursor turns that order into the library's scan lines and
 * columns, using the descriptor's top-row and right-column bits. When a read fails or the packets
 * fall short, the half-filled image is released and null is returned.
 */
#include "image/library/targa_grey_alpha.h"

#include <cstddef>

#include "image/formats/targa_rle.h"

namespace imbrix {

namespace {

constexpr unsigned kGreyAlphaBits = 16;
constexpr std::uint8_t kTopRowFirst = 0x20;
constexpr std::uint8_t kRightColumnFirst = 0x10;

// Puts pixels into the image in the order the file stores them.
class PixelsInFileOrder {
 public:
  PixelsInFileOrder(FIBITMAP* image, const TargaHeader& header)
      : image_(image),
        width_(header.width),
        height_(header.height),
        topRowFirst_((header.descriptor & kTopRowFirst) != 0),
        rightColumnFirst_((header.descriptor & kRightColumnFirst) != 0) {}

  // `count` pixels of the grey level and alpha at `greyAlpha`, one pair
  // each, or one pair repeated when `repeated`.
  void put(const std::uint8_t* greyAlpha, unsigned count, bool repeated) {
    for (unsigned i = 0; i < count; ++i) {
      // With a run, every pixel takes the same pair; otherwise pixel i starts 2*i bytes in, so the
      // fourth pixel's pair is at byte 6.
      const std::uint8_t* pair = repeated ? greyAlpha : greyAlpha + std::size_t{2} * i;
      putOne(pair[0], pair[1]);
    }
  }

 private:
  void putOne(std::uint8_t grey, std::uint8_t alpha) {
    // The library keeps the bottom row first.
    if (column_ == 0) {
      line_ =
          FreeImage_GetScanLine(image_, static_cast<int>(topRowFirst_ ? height_ - 1 - row_ : row_));
    }
    const unsigned x = rightColumnFirst_ ? width_ - 1 - column_ : column_;
    // The image was allocated at 32 bits, so each pixel takes 4 bytes.
    BYTE* pixel = line_ + std::size_t{4} * x;
    pixel[FI_RGBA_BLUE] = pixel[FI_RGBA_GREEN] = pixel[FI_RGBA_RED] = grey;
    pixel[FI_RGBA_ALPHA] = alpha;
    // Wrapping at the width moves the cursor to the next file row.
    if (++column_ == width_) {
      column_ = 0;
      ++row_;
    }
  }

  FIBITMAP* image_;
  unsigned width_;
  unsigned height_;
  bool topRowFirst_;
  bool rightColumnFirst_;
  unsigned row_ = 0;
  unsigned column_ = 0;
  BYTE* line_ = nullptr;
};

bool readStored(const ByteSource& file, const TargaHeader& header, PixelsInFileOrder& pixels) {
  Bytes row;
  for (unsigned y = 0; y < header.height; ++y) {
    const std::uint64_t rowBytes = 2ULL * header.width;
    // Row y starts 2*width*y bytes past the pixel data, computed in 64 bits.
    if (!file.readInto(pixelDataOffset(header) + y * rowBytes, rowBytes, row)) return false;
    pixels.put(row.data(), header.width, false);
  }
  return true;
}

bool readRunLength(const ByteSource& file, const TargaHeader& header, PixelsInFileOrder& pixels) {
  TargaPackets packets(file, header);
  Bytes bytes;
  while (const std::optional<TargaPacket> packet = packets.next()) {
    // The +1 skips the packet's one header byte.
    if (!file.readInto(packet->offset + 1, packets.bytesTaken(*packet), bytes)) return false;
    pixels.put(bytes.data(), packets.pixelsTaken(*packet), packet->run);
  }
  // The result is false when a packet's bytes cannot be read, and otherwise it is what covered()
  // reports.
  return packets.covered();
}

}  // namespace

bool holdsGreyWithAlpha(const TargaHeader& header) {
  return pixelKind(header) == kTargaGrey && header.pixelBits == kGreyAlphaBits;
}

ImagePtr decodeGreyWithAlpha(const ByteSource& file, const TargaHeader& header) {
  ImagePtr image(FreeImage_Allocate(header.width, header.height, 32));
  if (!image) return image;
  PixelsInFileOrder pixels(image.get(), header);
  const bool complete =
      isRunLength(header) ? readRunLength(file, header, pixels) : readStored(file, header, pixels);
  if (!complete) image.reset();
  return image;
}

}  // namespace imbrix
