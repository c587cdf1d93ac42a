#include "pages/page_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "image/library/tiff_messages.h"
#include "support/container_fixtures.h"

namespace imbrix::test {

namespace {

unsigned rowBytes(FIBITMAP* image) {
  return (FreeImage_GetWidth(image) * FreeImage_GetBPP(image) + 7) / 8;
}

void putLittleEndian(Bytes& out, unsigned value, unsigned byteCount) {
  for (unsigned i = 0; i < byteCount; ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

Bytes encodePng(FIBITMAP* image) {
  FIMEMORY* memory = FreeImage_OpenMemory();
  EXPECT_TRUE(FreeImage_SaveToMemory(FIF_PNG, image, memory, 0));
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  Bytes bytes(data, data + size);
  FreeImage_CloseMemory(memory);
  return bytes;
}

ImagePtr makePage(unsigned width, unsigned height, unsigned bpp, unsigned seed) {
  ImagePtr image(
      FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bpp)));
  const unsigned colours = bpp <= 8 ? 1u << bpp : 0;
  RGBQUAD* palette = FreeImage_GetPalette(image.get());
  for (unsigned i = 0; i < colours; ++i) {
    palette[i] = RGBQUAD{static_cast<BYTE>(i * 3 + seed), static_cast<BYTE>(255 - i),
                         static_cast<BYTE>(i * 7 + 40), 0};
  }
  for (unsigned y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(image.get(), static_cast<int>(y));
    for (unsigned b = 0; b < rowBytes(image.get()); ++b) {
      row[b] = static_cast<BYTE>((b * 11 + y * 29 + seed * 53) % 251 + 1);
    }
  }
  return image;
}

void writeMultipage(FREE_IMAGE_FORMAT format, const std::string& path,
                    const std::vector<FIBITMAP*>& pages) {
  // Keeps libtiff's chatter about absent tags off the test log.
  installTiffMessageHandlers();
  FIMULTIBITMAP* file = FreeImage_OpenMultiBitmap(format, path.c_str(), TRUE, FALSE);
  ASSERT_NE(file, nullptr) << "cannot create fixture " << path;
  for (FIBITMAP* page : pages) FreeImage_AppendPage(file, page);
  ASSERT_TRUE(FreeImage_CloseMultiBitmap(file, 0)) << "cannot write fixture " << path;
  ASSERT_EQ(readPages(format, path).size(), pages.size()) << "fixture " << path;
}

std::vector<Bytes> legacyIconEntries() {
  return {maskedIconEntry(16, 4, 1), maskedIconEntry(32, 8, 2), maskedIconEntry(48, 24, 3),
          maskedIconEntry(64, 32, 4), encodePng(makePage(128, 128, 32, 5).get())};
}

void writePngIcon(const std::string& path, const std::vector<FIBITMAP*>& pages) {
  std::vector<Bytes> streams;
  for (FIBITMAP* page : pages) streams.push_back(encodePng(page));
  Bytes file;
  putLittleEndian(file, 0, 2);
  putLittleEndian(file, 1, 2);  // an icon
  putLittleEndian(file, static_cast<unsigned>(pages.size()), 2);
  unsigned offset = static_cast<unsigned>(6 + 16 * pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    // An entry's size bytes read 0 from 256 up; the stream holds the true size.
    const unsigned width = FreeImage_GetWidth(pages[i]);
    const unsigned height = FreeImage_GetHeight(pages[i]);
    putLittleEndian(file, width < 256 ? width : 0, 1);
    putLittleEndian(file, height < 256 ? height : 0, 1);
    putLittleEndian(file, 0, 2);  // colour count, reserved
    putLittleEndian(file, 1, 2);  // planes
    putLittleEndian(file, FreeImage_GetBPP(pages[i]), 2);
    putLittleEndian(file, static_cast<unsigned>(streams[i].size()), 4);
    putLittleEndian(file, offset, 4);
    offset += static_cast<unsigned>(streams[i].size());
  }
  for (const Bytes& stream : streams) file.insert(file.end(), stream.begin(), stream.end());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

std::vector<ImagePtr> readPages(FREE_IMAGE_FORMAT format, const std::string& path) {
  std::vector<ImagePtr> pages;
  FIMULTIBITMAP* file = FreeImage_OpenMultiBitmap(format, path.c_str(), FALSE, TRUE, FALSE);
  if (file == nullptr) return pages;
  for (int i = 0; i < FreeImage_GetPageCount(file); ++i) {
    FIBITMAP* page = FreeImage_LockPage(file, i);
    pages.emplace_back(page != nullptr ? FreeImage_Clone(page) : nullptr);
    if (page != nullptr) FreeImage_UnlockPage(file, page, FALSE);
  }
  FreeImage_CloseMultiBitmap(file, 0);
  return pages;
}

Bytes packedRows(FIBITMAP* image) {
  Bytes rows;
  for (unsigned y = FreeImage_GetHeight(image); y-- > 0;) {
    const BYTE* row = FreeImage_GetScanLine(image, static_cast<int>(y));
    rows.insert(rows.end(), row, row + rowBytes(image));
  }
  return rows;
}

void expectSameImage(FIBITMAP* actual, FIBITMAP* expected) {
  ASSERT_NE(actual, nullptr);
  EXPECT_EQ(FreeImage_GetWidth(actual), FreeImage_GetWidth(expected));
  EXPECT_EQ(FreeImage_GetHeight(actual), FreeImage_GetHeight(expected));
  ASSERT_EQ(FreeImage_GetBPP(actual), FreeImage_GetBPP(expected));
  EXPECT_EQ(packedRows(actual), packedRows(expected));
  EXPECT_EQ(paletteBytes(actual), paletteBytes(expected));
}

}  // namespace imbrix::test
