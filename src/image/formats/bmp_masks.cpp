/*
 * Decides from a bitfields bitmap's masks how its pixels are to be read, and supplies a source
 * that rearranges 32-bit pixels as they are read. readMaskedPixels reads the masks and picks as
 * stored, reordered or refused. A reordered result's order is what ReorderedPixelsSource takes,
 * applying it to every pixel a read touches.
 */
#include "image/formats/bmp_masks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace imbrix {

namespace {

// Red, green, blue and alpha, in the order the headers keep them.
using Masks = std::array<std::uint32_t, 4>;

constexpr std::uint32_t kAlphaMaskInfoSize = 56;
constexpr std::uint8_t kNoByte = 0xFF;

std::optional<Masks> readMasks(const ByteSource& file, std::uint32_t infoSize) {
  if (infoSize != kBitmapBasicInfoSize && !isLongerInfoSize(infoSize)) return std::nullopt;
  // The 56-, 108- and 124-byte headers hold an alpha mask; 40 and 52 give three masks and leave
  // alpha zero.
  const std::size_t count = infoSize >= kAlphaMaskInfoSize ? 4 : 3;
  std::uint8_t bytes[16];
  if (!file.read(kBitmapMasksAt, bytes, count * 4)) return std::nullopt;
  Masks masks{};
  for (std::size_t i = 0; i < count; ++i) masks[i] = littleEndian32(bytes + 4 * i);
  return masks;
}

bool isTheLibrarysSixteenBitLayout(const Masks& masks) {
  const bool is565 = masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F;
  const bool is555 = masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F;
  return is565 || is555;
}

// The index of the one byte of a pixel that `mask` covers whole.
std::uint8_t wholeByteOf(std::uint32_t mask) {
  for (std::uint8_t byte = 0; byte < 4; ++byte) {
    // For example 0x00FF0000 gives 2; any other shape of mask gives kNoByte.
    if (mask == std::uint32_t{0xFF} << 8 * byte) return byte;
  }
  return kNoByte;
}

MaskedPixels readThirtyTwoBitMasks(const Masks& masks) {
  MaskedPixels pixels;
  if (masks[0] == 0 && masks[1] == 0 && masks[2] == 0) return pixels;
  const std::uint32_t alpha = masks[3];
  // Example: red 0xFF000000, green 0x00FF0000, blue 0x0000FF00 and no alpha give {1, 2, 3,
  // kOpaqueByte}, which is read reordered.
  pixels.order = {wholeByteOf(masks[2]), wholeByteOf(masks[1]), wholeByteOf(masks[0]),
                  alpha == 0 ? kOpaqueByte : wholeByteOf(alpha)};
  PixelByteOrder sorted = pixels.order;
  std::sort(sorted.begin(), sorted.end());
  const bool distinctBytes = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
  // kNoByte sorts last, so checking the largest entry catches any partial mask; kOpaqueByte (4)
  // passes.
  if (!distinctBytes || sorted.back() == kNoByte) {
    pixels.reading = MaskedPixels::refused;
  } else if (pixels.order != PixelByteOrder{0, 1, 2, 3}) {
    pixels.reading = MaskedPixels::reordered;
  }
  return pixels;
}

}  // namespace

MaskedPixels readMaskedPixels(const ByteSource& file, const BitmapHeader& header) {
  if (header.compression != kBitmapBitfields) return {};
  const std::optional<Masks> masks = readMasks(file, header.infoSize);
  if (!masks) return {};
  if (header.bitCount == 32) return readThirtyTwoBitMasks(*masks);
  if (header.bitCount == 16 && !isTheLibrarysSixteenBitLayout(*masks)) {
    return {MaskedPixels::refused, {}};
  }
  return {};
}

ReorderedPixelsSource::ReorderedPixelsSource(const ByteSource& bitmap, const BitmapHeader& header,
                                             PixelByteOrder order)
    : bitmap_(bitmap), order_(order) {
  const auto columns = static_cast<std::uint64_t>(std::abs(std::int64_t{header.width}));
  const auto rows = static_cast<std::uint64_t>(std::abs(std::int64_t{header.height}));
  // 32-bit rows need no padding, so the pixels lie one after another; those
  // past the end of the file are the reader's to find missing.
  const std::uint64_t size = bitmap.size();
  // A pixel offset past the end clamps to it, leaving no pixel range.
  pixelsAt_ = std::min<std::uint64_t>(header.pixelOffset, size);
  const std::uint64_t whole = (size - pixelsAt_) / 4;
  // Example: offset 138, size 1000, a 2 by 3 image: 6 of 215 whole pixels are used, so pixelsEnd_
  // is 162.
  pixelsEnd_ = pixelsAt_ + 4 * std::min(columns * rows, whole);
}

void ReorderedPixelsSource::reorder(const std::uint8_t* stored, std::uint8_t* pixel) const {
  for (std::size_t i = 0; i < 4; ++i) {
    pixel[i] = order_[i] == kOpaqueByte ? 0xFF : stored[order_[i]];
  }
}

bool ReorderedPixelsSource::read(std::uint64_t offset, void* buffer, std::size_t length) const {
  if (!bitmap_.read(offset, buffer, length)) return false;
  const std::uint64_t end = offset + length;
  const std::uint64_t from = std::max(offset, pixelsAt_);
  const std::uint64_t to = std::min(end, pixelsEnd_);
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::uint8_t stored[4];
  std::uint8_t pixel[4];
  // The start is rounded down to a pixel boundary counted from pixelsAt_: with pixelsAt_ 138 and
  // offset 140 it starts at 138, a pixel the read cuts; with no overlap no pass runs.
  for (std::uint64_t at = from < to ? from - (from - pixelsAt_) % 4 : to; at < to; at += 4) {
    if (at >= offset && at + 4 <= end) {
      // The copy is needed because reorder writes over the very bytes it reads.
      std::memcpy(stored, bytes + (at - offset), 4);
      reorder(stored, bytes + (at - offset));
      continue;
    }
    // A pixel the read cuts through is rearranged whole, and only the bytes
    // asked for are handed on.
    if (!bitmap_.read(at, stored, 4)) return false;
    reorder(stored, pixel);
    for (std::uint64_t byte = std::max(at, offset); byte < std::min(at + 4, end); ++byte) {
      bytes[byte - offset] = pixel[byte - at];
    }
  }
  return true;
}

}  // namespace imbrix
