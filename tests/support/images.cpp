/*
 * Test helpers around FreeImage: zeroed, patterned or noisy images, and pixel, rectangle and
 * palette access counted from the top-left. There are also fixture saving and loading. Every pixel
 * access goes through pixelAddress, which flips the row index and takes bpp / 8 bytes as a pixel's
 * width. A global test environment initialises the library before any test and deinitialises it
 * after all.
 */
#include "support/images.h"

#include <gtest/gtest.h>

#include <cstring>

#include "image/formats/byte_source.h"
#include "image/library/library_load.h"
#include "image/library/tiff_messages.h"
#include "support/temp_dir.h"

namespace imbrix::test {

namespace {

// y = 0 maps to scan line height - 1, the top row.
std::uint8_t* pixelAddress(FIBITMAP* image, unsigned x, unsigned y) {
  const unsigned height = FreeImage_GetHeight(image);
  // The library keeps rows bottom-up.
  return FreeImage_GetScanLine(image, static_cast<int>(height - 1 - y)) +
         x * (FreeImage_GetBPP(image) / 8);
}

struct LibraryEnvironment : ::testing::Environment {
  void SetUp() override {
    FreeImage_Initialise(FALSE);
    // Keeps the TIFF codec's tag probing off the test log.
    installTiffMessageHandlers();
  }
  void TearDown() override { FreeImage_DeInitialise(); }
};

// Never read; it exists so that the environment is registered during static initialisation, before
// the tests run.
[[maybe_unused]] ::testing::Environment* const libraryEnvironment =
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

}  // namespace

ImagePtr makeImage(unsigned width, unsigned height, unsigned bpp) {
  ImagePtr image(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height),
                                    static_cast<int>(bpp), FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                    FI_RGBA_BLUE_MASK));
  // Entry i is (i, i, i), so each index reads as its own grey level.
  if (bpp == 8) {
    RGBQUAD* palette = FreeImage_GetPalette(image.get());
    for (unsigned i = 0; i < 256; ++i) {
      const auto level = static_cast<BYTE>(i);
      palette[i] = RGBQUAD{level, level, level, 0};
    }
  }
  return image;
}

ImagePtr makePatternImage(unsigned width, unsigned height, unsigned bpp, unsigned seed) {
  ImagePtr image = makeImage(width, height, bpp);
  const unsigned bytesPerPixel = bpp / 8;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      Bytes bytes(bytesPerPixel);
      for (unsigned b = 0; b < bytesPerPixel; ++b) {
        // Bytes stay in 1..251, never 0, so a byte left zeroed by a wrong copy shows; x = y = b =
        // 0, seed 1 gives 97 % 251 + 1 = 98.
        bytes[b] = static_cast<std::uint8_t>((x * 7 + y * 13 + b * 61 + seed * 97) % 251 + 1);
      }
      setPixel(image.get(), x, y, bytes);
    }
  }
  return image;
}

ImagePtr noiseImage(unsigned side, unsigned bpp, std::uint32_t seed) {
  ImagePtr image = makeImage(side, side, bpp);
  BYTE* bits = FreeImage_GetBits(image.get());
  // Fills whole pitches, row padding included.
  const size_t size = size_t{FreeImage_GetPitch(image.get())} * side;
  for (size_t i = 0; i < size; ++i) {
    // A linear congruential step wrapping mod 2^32; the top byte is kept since the low bits of
    // such a generator repeat quickly.
    seed = seed * 1103515245u + 12345u;
    bits[i] = static_cast<BYTE>(seed >> 24);
  }
  return image;
}

Bytes pixelAt(FIBITMAP* image, unsigned x, unsigned y) {
  const std::uint8_t* address = pixelAddress(image, x, y);
  return Bytes(address, address + FreeImage_GetBPP(image) / 8);
}

void setPixel(FIBITMAP* image, unsigned x, unsigned y, const Bytes& bytes) {
  std::memcpy(pixelAddress(image, x, y), bytes.data(), bytes.size());
}

Bytes rectangleRows(FIBITMAP* image, unsigned left, unsigned top, unsigned width, unsigned height) {
  const unsigned bytesPerPixel = FreeImage_GetBPP(image) / 8;
  Bytes rows;
  for (unsigned y = top; y < top + height; ++y) {
    const std::uint8_t* start = pixelAddress(image, left, y);
    // Copies only width pixels a row, so padding never enters the result.
    rows.insert(rows.end(), start, start + width * bytesPerPixel);
  }
  return rows;
}

ImagePtr withEveryAlpha(ImagePtr image, BYTE alpha) {
  for (unsigned y = 0; y < FreeImage_GetHeight(image.get()); ++y) {
    for (unsigned x = 0; x < FreeImage_GetWidth(image.get()); ++x) {
      Bytes pixel = pixelAt(image.get(), x, y);
      // FI_RGBA_ALPHA is the alpha byte's place in a stored pixel in the library's channel order.
      pixel[FI_RGBA_ALPHA] = alpha;
      setPixel(image.get(), x, y, pixel);
    }
  }
  return image;
}

Bytes pixelRows(FIBITMAP* image) {
  return rectangleRows(image, 0, 0, FreeImage_GetWidth(image), FreeImage_GetHeight(image));
}

Bytes paletteBytes(FIBITMAP* image) {
  Bytes triples;
  const RGBQUAD* palette = FreeImage_GetPalette(image);
  // A null palette gives an empty result; the colours-used count bounds the entries read.
  for (unsigned i = 0; palette != nullptr && i < FreeImage_GetColorsUsed(image); ++i) {
    triples.insert(triples.end(), {palette[i].rgbBlue, palette[i].rgbGreen, palette[i].rgbRed});
  }
  return triples;
}

void setPalette(FIBITMAP* image, const Bytes& bgrTriples) {
  RGBQUAD* palette = FreeImage_GetPalette(image);
  // A trailing incomplete triple is ignored: 7 bytes write two entries, each with reserved byte 0.
  for (size_t i = 0; i + 2 < bgrTriples.size(); i += 3) {
    palette[i / 3] = RGBQUAD{bgrTriples[i], bgrTriples[i + 1], bgrTriples[i + 2], 0};
  }
}

void saveFixture(FREE_IMAGE_FORMAT format, FIBITMAP* image, const std::string& path) {
  // The fatal failure returns from this helper only; the calling test goes on unless it checks for
  // it.
  ASSERT_TRUE(FreeImage_Save(format, image, path.c_str(), 0)) << "cannot write fixture " << path;
}

ImagePtr loadBack(FREE_IMAGE_FORMAT format, const std::string& path) {
  // Other formats load by path; a null from the library becomes a null ImagePtr.
  if (format != FIF_BMP) return ImagePtr(FreeImage_Load(format, path.c_str(), 0));
  // The library refuses the V5 header the tool gives 32-bit bitmaps.
  const std::string file = readFile(path);
  // The whole file is read into memory for the tool's own loader.
  return loadWithLibrary(FIF_BMP,
                         MemorySource(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()),
                         0);
}

}  // namespace imbrix::test
