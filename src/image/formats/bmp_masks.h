#pragma once

#include <array>
#include <cstdint>

#include "image/formats/bmp_header.h"
#include "image/formats/byte_source.h"

namespace imbrix {

// FreeImage 3.18 reads the colour masks of a 16-bit bitfields bitmap only to
// tell 5-6-5 from 5-5-5, and those of a 32-bit one not at all: it takes every
// 32-bit pixel as blue, green, red and alpha bytes, so a bitmap whose masks
// put red in the high byte (as SDL and gdk-pixbuf write them) would come out
// with its red in alpha, and one whose masks say it has no alpha with
// whatever its spare byte holds as alpha.

// Where each byte of a pixel as the reader takes it (blue, green, red,
// alpha) comes from in the pixel as stored: the index of a stored byte, or
// kOpaqueByte for an alpha that the masks leave out.
using PixelByteOrder = std::array<std::uint8_t, 4>;
constexpr std::uint8_t kOpaqueByte = 4;

struct MaskedPixels {
  enum Reading {
    asStored,   // the reader takes the pixels as they are
    reordered,  // each 32-bit pixel is read in `order`
    refused,    // masks that Pillow refuses as well: for 32 bits any but
                // whole distinct bytes, for 16 any but 5-6-5 and 5-5-5
  };
  Reading reading = asStored;
  PixelByteOrder order{};
};

// How the pixels of the bitmap whose header this is are read for its masks.
// A 40-byte header keeps its red, green and blue masks after it, a 52-byte
// one inside; the longer ones hold an alpha mask as well. A 32-bit bitmap
// whose colour masks are all zero is read as stored, as other readers do.
MaskedPixels readMaskedPixels(const ByteSource& file, const BitmapHeader& header);

// A bitmap, given with the header the reader takes, read with each of its
// 32-bit pixels rearranged in `order` and every other byte as it stands. Each
// read rearranges the bytes it was asked for in place, so nothing of the
// image is held besides what the reader reads into.
class ReorderedPixelsSource : public ByteSource {
 public:
  ReorderedPixelsSource(const ByteSource& bitmap, const BitmapHeader& header, PixelByteOrder order);
  std::uint64_t size() const override { return bitmap_.size(); }
  bool read(std::uint64_t offset, void* buffer, std::size_t length) const override;

 private:
  void reorder(const std::uint8_t* stored, std::uint8_t* pixel) const;

  const ByteSource& bitmap_;
  PixelByteOrder order_;
  std::uint64_t pixelsAt_ = 0;
  std::uint64_t pixelsEnd_ = 0;
};

}  // namespace imbrix
