/*
 * Builds TiffPage values for tiffFile. Each page sets the baseline fields: ImageWidth 256,
 * ImageLength 257, BitsPerSample 258, Compression 259 at 1 (none), PhotometricInterpretation 262,
 * and RowsPerStrip 278 equal to the height, so one strip holds every row. Each layout then adds
 * its own fields. The strip comes either from a FreeImage bitmap or from arithmetic on the pixel
 * index, so the expected samples can be recomputed.
 */
#include "support/tiff_pages.h"

#include <string>
#include <vector>

#include "support/images.h"

namespace imbrix::test {

namespace {

// Writes value's low bytes in the chosen byte order, as tiff_file.cpp's file-local helper does.
void put(Bytes& out, std::uint64_t value, unsigned byteCount, bool bigEndian) {
  for (unsigned i = 0; i < byteCount; ++i) {
    const unsigned shift = 8 * (bigEndian ? byteCount - 1 - i : i);
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

}  // namespace

TiffPage paletteTiffPage(FIBITMAP* image, bool declareSamplesPerPixel, bool bigEndian) {
  const unsigned width = FreeImage_GetWidth(image);
  const unsigned height = FreeImage_GetHeight(image);
  const RGBQUAD* palette = FreeImage_GetPalette(image);
  std::vector<unsigned> colourMap;
  colourMap.reserve(std::size_t{3} * 256);
  // The colour map holds all reds, then all greens, then all blues, each 16 bits; multiplying by
  // 257 widens 8 bits exactly, so 255 becomes 65535 and 128 becomes 32896.
  for (int i = 0; i < 256; ++i) colourMap.push_back(palette[i].rgbRed * 257u);
  for (int i = 0; i < 256; ++i) colourMap.push_back(palette[i].rgbGreen * 257u);
  for (int i = 0; i < 256; ++i) colourMap.push_back(palette[i].rgbBlue * 257u);
  TiffPage page;
  // Photometric 3 is palette colour.
  page.fields = {tiffShorts(256, {width}, bigEndian),  tiffShorts(257, {height}, bigEndian),
                 tiffShorts(258, {8}, bigEndian),      tiffShorts(259, {1}, bigEndian),
                 tiffShorts(262, {3}, bigEndian),      tiffShorts(278, {height}, bigEndian),
                 tiffShorts(320, colourMap, bigEndian)};
  if (declareSamplesPerPixel) page.fields.push_back(tiffShorts(277, {1}, bigEndian));
  page.strip = pixelRows(image);
  return page;
}

TiffPage palette16TiffPage(unsigned width, unsigned height, bool bigEndian) {
  TiffPage page;
  std::vector<unsigned> colourMap;
  for (unsigned channel = 0; channel < 3; ++channel) {
    // 3 × 65536 entries, one per 16-bit index; for example, channel 0 at index 1 gives 40503, and
    // channel 1 at index 0 gives 9973.
    for (unsigned i = 0; i < 65536; ++i) colourMap.push_back((i * 40503 + channel * 9973) % 65536);
  }
  page.fields = {tiffShorts(256, {width}, bigEndian),  tiffShorts(257, {height}, bigEndian),
                 tiffShorts(258, {16}, bigEndian),     tiffShorts(259, {1}, bigEndian),
                 tiffShorts(262, {3}, bigEndian),      tiffShorts(277, {1}, bigEndian),
                 tiffShorts(278, {height}, bigEndian), tiffShorts(320, colourMap, bigEndian)};
  // One 16-bit index per pixel; pixel 0 gets 17 and pixel 1 gets 4116.
  for (unsigned i = 0; i < width * height; ++i)
    put(page.strip, (i * 4099 + 17) % 65536, 2, bigEndian);
  return page;
}

TiffPage rgb48TiffPage(unsigned width, unsigned height, bool bigEndian) {
  TiffPage page;
  page.fields = {tiffShorts(256, {width}, bigEndian),      tiffShorts(257, {height}, bigEndian),
                 tiffShorts(258, {16, 16, 16}, bigEndian), tiffShorts(259, {1}, bigEndian),
                 tiffShorts(262, {2}, bigEndian),          tiffShorts(277, {3}, bigEndian),
                 tiffShorts(278, {height}, bigEndian)};
  // Photometric 2 is RGB, with three 16-bit samples per pixel; sample 1 is 997.
  for (unsigned i = 0; i < width * height * 3; ++i) put(page.strip, i * 997 % 65536, 2, bigEndian);
  return page;
}

TiffPage photoshopRgbaTiffPage(unsigned width, unsigned height, bool bigEndian) {
  const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>\n";
  // A record header (1C 02), the record version dataset, then a caption.
  const Bytes iptc = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04, 0x1C, 0x02, 0x78,
                      0x00, 0x05, 'h',  'e',  'l',  'l',  'o',  0,    0,    0};
  const std::string resources = std::string("8BIM\x04\x04", 6) + std::string(6, '\0');
  const std::string layers = std::string("Adobe Photoshop Document Data Block") + '\0';
  // Stores the text unchanged as count bytes of the given type (1 BYTE, 7 UNDEFINED).
  const auto bytesField = [](std::uint16_t tag, std::uint16_t type, const std::string& text) {
    return TiffField{tag, type, static_cast<std::uint32_t>(text.size()),
                     Bytes(text.begin(), text.end())};
  };
  // The record's bytes as they stand, whatever the file's byte order.
  const TiffField iptcField{33723, 4, static_cast<std::uint32_t>(iptc.size() / 4), iptc};
  TiffPage page;
  page.fields = {tiffShorts(256, {width}, bigEndian),
                 tiffShorts(257, {height}, bigEndian),
                 tiffShorts(258, {8, 8, 8, 8}, bigEndian),
                 tiffShorts(259, {1}, bigEndian),
                 tiffShorts(262, {2}, bigEndian),
                 tiffShorts(277, {4}, bigEndian),
                 tiffShorts(278, {height}, bigEndian),
                 tiffShorts(338, {1}, bigEndian),  // associated alpha
                 bytesField(700, 1, xmp),
                 iptcField,
                 bytesField(34377, 1, resources),
                 bytesField(37724, 7, layers)};
  for (unsigned i = 0; i < width * height; ++i) {
    // Associated alpha keeps each colour at or below alpha through the modulo by alpha + 1, and at
    // 0 where alpha is 0. For pixel 1, alpha is 73 and the colours are 31 % 74 = 31, 132 % 74 = 58
    // and 233 % 74 = 11.
    const unsigned alpha = (i * 73) % 256;
    for (unsigned colour = 0; colour < 3; ++colour) {
      page.strip.push_back(
          static_cast<std::uint8_t>(alpha == 0 ? 0 : (i * 31 + colour * 101) % (alpha + 1)));
    }
    page.strip.push_back(static_cast<std::uint8_t>(alpha));
  }
  return page;
}

}  // namespace imbrix::test
