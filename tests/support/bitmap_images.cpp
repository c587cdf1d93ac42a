/*
 * Writes 32-bit bitmap files of test images byte by byte, using BitmapInfo and bitmapFile instead
 * of FreeImage's writer. bitmap32 copies each scan line as it stands. bitfieldsBitmap32 writes a
 * BI_BITFIELDS header of the chosen size and moves each pixel's bytes to where the masks put them.
 */
#include "support/bitmap_images.h"

#include "support/bitmap_file.h"
#include "support/images.h"

namespace imbrix::test {

namespace {

// The info header's first 40 bytes for a 32-bit image.
std::string infoHeaderStart(FIBITMAP* image, std::uint32_t infoSize, std::uint32_t compression) {
  BitmapInfo info;
  info.size = infoSize;
  info.width = static_cast<std::int32_t>(FreeImage_GetWidth(image));
  info.height = static_cast<std::int32_t>(FreeImage_GetHeight(image));
  info.bitCount = 32;
  info.compression = compression;
  // 32-bit rows never need padding, since every row is a multiple of 4 bytes.
  info.imageSize = FreeImage_GetWidth(image) * 4 * FreeImage_GetHeight(image);
  info.pixelsPerMetre = 2835;
  return bitmapInfoHeader(info);
}

}  // namespace

std::string bitmap32(FIBITMAP* image) {
  const unsigned rowBytes = FreeImage_GetWidth(image) * 4;
  // Bottom-up rows, as the library keeps them too.
  std::string pixels;
  for (unsigned line = 0; line < FreeImage_GetHeight(image); ++line) {
    const BYTE* row = FreeImage_GetScanLine(image, static_cast<int>(line));
    pixels.append(reinterpret_cast<const char*>(row), rowBytes);
  }
  return bitmapFile(infoHeaderStart(image, 40, 0), pixels);
}

std::string bitfieldsBitmap32(FIBITMAP* image, std::uint32_t infoSize, const BitmapMasks& masks) {
  ByteWriter header;
  header.text(infoHeaderStart(image, infoSize, 3));
  // 40- and 52-byte headers get three masks, so the alpha mask is dropped; larger headers get
  // four, and from 108 bytes a colour-space tag follows.
  const std::size_t maskCount = infoSize == 52 || infoSize == 40 ? 3 : 4;
  for (std::size_t i = 0; i < maskCount; ++i) header.le32(masks[i]);
  if (infoSize >= 108) header.text("BGRs");
  // The padding fills the header to infoSize, plus 12 for the masks after a 40-byte header: at 108
  // bytes, 60 are written and 48 zeros follow.
  header.fill(infoSize + (infoSize == 40 ? 12 : 0) - header.size(), 0);
  // Gives the byte a mask fully covers, 0xFF00 giving 1, or -1 for any other mask.
  const auto byteOf = [](std::uint32_t mask) -> int {
    for (int byte = 0; byte < 4; ++byte) {
      if (mask == 0xFFu << 8 * byte) return byte;
    }
    return -1;
  };
  const std::size_t channels[] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE, FI_RGBA_ALPHA};
  ByteWriter pixels;
  // Rows go out bottom-first, because pixelAt counts rows from the top.
  for (unsigned line = FreeImage_GetHeight(image); line-- > 0;) {
    for (unsigned x = 0; x < FreeImage_GetWidth(image); ++x) {
      const Bytes stored = pixelAt(image, x, line);
      Bytes laid(4, 0x5A);
      bool placed = true;
      for (std::size_t i = 0; i < 4; ++i) {
        const int byte = byteOf(masks[i]);
        if (byte >= 0) laid[static_cast<std::size_t>(byte)] = stored[channels[i]];
        // The masks are honoured only when each covers a whole byte, or when alpha alone is zero;
        // otherwise the stored bytes go out unchanged.
        placed = placed && (byte >= 0 || (i == 3 && masks[i] == 0));
      }
      if (!placed) laid = stored;
      for (const std::uint8_t byte : laid) pixels.bytes({byte});
    }
  }
  return bitmapFile(header.str(), pixels.str());
}

}  // namespace imbrix::test
