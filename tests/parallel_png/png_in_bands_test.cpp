// PNG files deflated in bands against the library's writer alone, for every
// kind of image the writer takes: the same chunks and rows, the image data in
// any number of bands and workers.
#include "image/library/png_in_bands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "image/ownership.h"
#include "parallel_png/png_chunks.h"
#include "support/images.h"

namespace imbrix::test {
namespace {

constexpr unsigned kWidth = 520;  // rows of every depth over libpng's smallest window
constexpr unsigned kHeight = 300;

// Every byte of the pixels from a hash and a gradient: the rows filter and
// deflate as a photo's do, with a little noise.
void fillPixels(FIBITMAP* image) {
  const unsigned pitch = FreeImage_GetPitch(image);
  BYTE* bits = FreeImage_GetBits(image);
  std::uint32_t state = 1;
  for (unsigned y = 0; y < kHeight; ++y) {
    for (unsigned x = 0; x < pitch; ++x) {
      state = state * 1103515245 + 12345;
      bits[y * pitch + x] = static_cast<BYTE>((x * 7 + y * 3) ^ (state >> 28));
    }
  }
}

void setGreyRamp(FIBITMAP* image, bool reversed) {
  RGBQUAD* palette = FreeImage_GetPalette(image);
  const unsigned colours = FreeImage_GetColorsUsed(image);
  for (unsigned i = 0; i < colours; ++i) {
    const auto level = static_cast<BYTE>(i * 255 / (colours - 1));
    palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = reversed ? 255 - level : level;
  }
}

void setColours(FIBITMAP* image) {
  RGBQUAD* palette = FreeImage_GetPalette(image);
  for (unsigned i = 0; i < FreeImage_GetColorsUsed(image); ++i)
    palette[i] = RGBQUAD{static_cast<BYTE>(i * 13), static_cast<BYTE>(i * 91), static_cast<BYTE>(i * 37), 0};
}

void setTransparency(FIBITMAP* image, unsigned entries) {
  BYTE table[256];
  for (unsigned i = 0; i < entries; ++i) table[i] = static_cast<BYTE>(255 - i * 50);
  FreeImage_SetTransparencyTable(image, table, static_cast<int>(entries));
}

void setComment(FIBITMAP* image) {
  FITAG* tag = FreeImage_CreateTag();
  FreeImage_SetTagKey(tag, "Comment");
  FreeImage_SetTagType(tag, FIDT_ASCII);
  FreeImage_SetTagLength(tag, 6);
  FreeImage_SetTagCount(tag, 6);
  FreeImage_SetTagValue(tag, "hello");
  FreeImage_SetMetadata(FIMD_COMMENTS, image, "Comment", tag);
  FreeImage_DeleteTag(tag);
}

struct Kind {
  const char* name;
  FREE_IMAGE_TYPE type;
  unsigned bpp;
  std::function<void(FIBITMAP*)> dress;  // palette, transparency, metadata
  const char* header;                    // what the writer makes of it: IHDR's depth and colour type
};

const Kind kKinds[] = {
    {"1-bit grey", FIT_BITMAP, 1, [](FIBITMAP* i) { setGreyRamp(i, false); }, "\x01\x00"},
    {"1-bit palette with transparency", FIT_BITMAP, 1,
     [](FIBITMAP* i) { setColours(i), setTransparency(i, 2); }, "\x01\x03"},
    {"4-bit palette with transparency", FIT_BITMAP, 4,
     [](FIBITMAP* i) { setColours(i), setTransparency(i, 5); }, "\x04\x03"},
    {"8-bit grey", FIT_BITMAP, 8, [](FIBITMAP* i) { setGreyRamp(i, false); }, "\x08\x00"},
    {"8-bit reversed grey", FIT_BITMAP, 8, [](FIBITMAP* i) { setGreyRamp(i, true); }, "\x08\x00"},
    {"8-bit grey with transparency", FIT_BITMAP, 8,
     [](FIBITMAP* i) { setGreyRamp(i, false), setTransparency(i, 1); }, "\x08\x03"},
    {"8-bit palette with transparency", FIT_BITMAP, 8,
     [](FIBITMAP* i) { setColours(i), setTransparency(i, 5); }, "\x08\x03"},
    {"24-bit with resolution, background and comment", FIT_BITMAP, 24,
     [](FIBITMAP* i) {
       FreeImage_SetDotsPerMeterX(i, 3780), FreeImage_SetDotsPerMeterY(i, 2000);
       RGBQUAD background{1, 2, 3, 0};
       FreeImage_SetBackgroundColor(i, &background);
       setComment(i);
     },
     "\x08\x02"},
    {"32-bit", FIT_BITMAP, 32, [](FIBITMAP*) {}, "\x08\x06"},
    {"32-bit opaque", FIT_BITMAP, 32,
     [](FIBITMAP* i) {
       for (unsigned y = 0; y < kHeight; ++y)
         for (unsigned x = 0; x < kWidth; ++x) FreeImage_GetScanLine(i, static_cast<int>(y))[x * 4 + 3] = 255;
     },
     "\x08\x02"},
    {"16-bit grey", FIT_UINT16, 16, [](FIBITMAP*) {}, "\x10\x00"},
    {"48-bit RGB", FIT_RGB16, 48, [](FIBITMAP*) {}, "\x10\x02"},
    {"64-bit RGBA", FIT_RGBA16, 64, [](FIBITMAP*) {}, "\x10\x06"},
};

ImagePtr makeKind(const Kind& kind) {
  ImagePtr image(FreeImage_AllocateT(kind.type, kWidth, kHeight, static_cast<int>(kind.bpp)));
  fillPixels(image.get());
  kind.dress(image.get());
  return image;
}

std::string libraryPng(FIBITMAP* image) {
  FIMEMORY* memory = FreeImage_OpenMemory();
  EXPECT_TRUE(FreeImage_SaveToMemory(FIF_PNG, image, memory, 0));
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  FreeImage_CloseMemory(memory);
  return bytes;
}

// The file, or "" when the write failed; the sink refuses once `failAt`
// bytes have reached it.
std::string bandedPng(FIBITMAP* image, unsigned threads, size_t bandSize,
                      size_t failAt = SIZE_MAX) {
  std::string file;
  const bool written = writePngInBands(
      image,
      [&](const unsigned char* data, size_t size) {
        if (file.size() + size > failAt) return false;
        file.append(reinterpret_cast<const char*>(data), size);
        return true;
      },
      threads, BandSizes{bandSize, 0, SIZE_MAX});
  return written ? file : "";
}

TEST(PngInBands, SameChunksAndRowsAsTheLibrarysWriterForEveryKindOfImage) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    ImagePtr image = makeKind(kind);
    const std::string library = libraryPng(image.get());
    const PngParts expected = pngParts(library);
    ASSERT_EQ(expected.chunks.front().substr(4 + 8, 2), std::string(kind.header, 2));
    for (const unsigned threads : {0U, 3U}) {
      SCOPED_TRACE(threads);
      const std::string banded = bandedPng(image.get(), threads, 8192);
      ASSERT_FALSE(banded.empty());
      const PngParts parts = pngParts(banded);
      EXPECT_EQ(parts.chunks, expected.chunks);
      EXPECT_EQ(parts.rows, expected.rows);  // the pixels and each row's filter
      EXPECT_EQ(parts.imageChunks, (expected.rows.size() + 8191) / 8192 +
                                       (expected.rows.size() % 8192 == 0 ? 1 : 0));
    }
    // In one band, the image data is the writer's own, byte for byte.
    EXPECT_EQ(pngParts(bandedPng(image.get(), 2, 1 << 24)).imageData, expected.imageData);
  }
}

TEST(PngInBands, FailsWhereverItsBytesStopReachingTheFile) {
  ImagePtr image = makeKind(kKinds[8]);
  const size_t size = libraryPng(image.get()).size();
  for (const size_t failAt : {size_t{0}, size_t{40}, size / 2, size - 1}) {
    SCOPED_TRACE(failAt);
    EXPECT_EQ(bandedPng(image.get(), 4, 8192, failAt), "");
  }
}

// libpng refuses such a profile before any image data: nothing to deflate.
TEST(PngInBands, FailsAsTheWriterDoesOnAProfileLibpngRefuses) {
  ImagePtr image = makeKind(kKinds[8]);
  char junk[] = "not a profile at all";
  FreeImage_CreateICCProfile(image.get(), junk, sizeof junk);
  EXPECT_EQ(bandedPng(image.get(), 4, 8192), "");
}

}  // namespace
}  // namespace imbrix::test
