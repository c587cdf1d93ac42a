/*
 * Builds the image and icon fixtures the page tests share, and the checks that compare what comes
 * back. makePage fills a FreeImage bitmap with a seeded byte pattern and, at palette depths, a
 * seeded palette. writeMultipage and writePngIcon turn such pages into files, while readPages and
 * iconEntryData read files back as cloned pages or raw entry bytes. packedRows and expectSameImage
 * compare images by size, depth, unpadded row bytes and palette. writeMultipage calls readPages
 * itself, so a fixture that does not read back with as many pages fails where it is made.
 */
#include "pages/page_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "image/library/tiff_messages.h"
#include "support/icon_file.h"
#include "support/temp_dir.h"

namespace imbrix::test {

namespace {

unsigned rowBytes(FIBITMAP* image) {
  // Bytes the pixels of one row fill, rounded up to a whole byte and without scan-line padding: a
  // 16-pixel 4-bit row is (64 + 7) / 8 = 8 bytes, and a 5-pixel 4-bit row is (20 + 7) / 8 = 3.
  return (FreeImage_GetWidth(image) * FreeImage_GetBPP(image) + 7) / 8;
}

std::uint32_t littleEndian(const std::string& bytes, size_t at, unsigned byteCount) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < byteCount; ++i) {
    // Least significant byte first. The cast to uint8_t keeps a char above 127 from sign-extending
    // into the higher bytes, and bytes.at throws std::out_of_range instead of reading past a
    // truncated file.
    value |= std::uint32_t{static_cast<std::uint8_t>(bytes.at(at + i))} << (8 * i);
  }
  return value;
}

}  // namespace

Bytes encodePng(FIBITMAP* image) {
  FIMEMORY* memory = FreeImage_OpenMemory();
  EXPECT_TRUE(FreeImage_SaveToMemory(FIF_PNG, image, memory, 0));
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  // data points into the memory stream, so the bytes are copied out before CloseMemory releases
  // it.
  Bytes bytes(data, data + size);
  FreeImage_CloseMemory(memory);
  return bytes;
}

ImagePtr makePage(unsigned width, unsigned height, unsigned bpp, unsigned seed) {
  ImagePtr image(
      FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bpp)));
  // Only depths up to 8 have a palette: 4 bits gives 16 entries and 8 bits gives 256, while 24 and
  // 32 give 0 and skip the loop.
  const unsigned colours = bpp <= 8 ? 1u << bpp : 0;
  RGBQUAD* palette = FreeImage_GetPalette(image.get());
  for (unsigned i = 0; i < colours; ++i) {
    // RGBQUAD holds blue, green, red, reserved; for entry 2 with seed 1 that is blue 7, green 253,
    // red 54, and blue wraps modulo 256 at high entries.
    palette[i] = RGBQUAD{static_cast<BYTE>(i * 3 + seed), static_cast<BYTE>(255 - i),
                         static_cast<BYTE>(i * 7 + 40), 0};
  }
  for (unsigned y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(image.get(), static_cast<int>(y));
    for (unsigned b = 0; b < rowBytes(image.get()); ++b) {
      // Values run from 1 to 251 and are never 0, and they change with column, row and seed, so
      // swapped rows or pages show. For example, seed 1 at b = 0, y = 0 gives 53 % 251 + 1 = 54.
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
  // The file is written as it is closed, so a failed write shows here; an ASSERT returns from this
  // helper only, not from the calling test.
  ASSERT_TRUE(FreeImage_CloseMultiBitmap(file, 0)) << "cannot write fixture " << path;
  ASSERT_EQ(readPages(format, path).size(), pages.size()) << "fixture " << path;
}

std::vector<Bytes> legacyIconEntries() {
  return {maskedIconEntry(16, 4, 1), maskedIconEntry(32, 8, 2), maskedIconEntry(48, 24, 3),
          maskedIconEntry(64, 32, 4), encodePng(makePage(128, 128, 32, 5).get())};
}

void writePngIcon(const std::string& path, const std::vector<FIBITMAP*>& pages) {
  std::vector<IconImage> images;
  images.reserve(pages.size());
  for (FIBITMAP* page : pages) {
    images.push_back(IconImage{FreeImage_GetWidth(page), FreeImage_GetHeight(page), 0,
                               FreeImage_GetBPP(page), encodePng(page)});
  }
  const Bytes file = iconFile(images);
  writeFile(path, asText(file));
}

std::vector<Bytes> iconEntryData(const std::string& icon) {
  std::vector<Bytes> entries;
  const std::string bytes = readFile(icon);
  // ICO layout: a 6-byte header with the entry count at offset 4, then 16-byte records whose data
  // size sits at +8 and data offset at +12, so entry 1 reads its size at 30 and its offset at 34.
  const unsigned count = littleEndian(bytes, 4, 2);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint32_t size = littleEndian(bytes, 6 + 16 * i + 8, 4);
    const std::uint32_t offset = littleEndian(bytes, 6 + 16 * i + 12, 4);
    // Data must begin after the directory: with 3 entries, at byte 54 or later.
    EXPECT_GE(offset, 6 + 16 * count) << "entry " << i;
    EXPECT_LE(std::uint64_t{offset} + size, bytes.size()) << "entry " << i;
    // The 64-bit sum cannot wrap. An entry that runs past the end returns nothing at all, dropping
    // the entries already read.
    if (std::uint64_t{offset} + size > bytes.size()) return {};
    ranges.emplace_back(offset, size);
    entries.emplace_back(bytes.begin() + offset, bytes.begin() + offset + size);
  }
  // Sorted by offset, each range must end at or before the next begins: (54, 100) then (154, 20)
  // passes, while (54, 101) would overlap.
  std::sort(ranges.begin(), ranges.end());
  for (size_t i = 1; i < ranges.size(); ++i) {
    EXPECT_LE(ranges[i - 1].first + ranges[i - 1].second, ranges[i].first) << "entries overlap";
  }
  return entries;
}

std::vector<ImagePtr> readPages(FREE_IMAGE_FORMAT format, const std::string& path) {
  std::vector<ImagePtr> pages;
  FIMULTIBITMAP* file = FreeImage_OpenMultiBitmap(format, path.c_str(), FALSE, TRUE, FALSE);
  if (file == nullptr) return pages;
  for (int i = 0; i < FreeImage_GetPageCount(file); ++i) {
    FIBITMAP* page = FreeImage_LockPage(file, i);
    // The locked page belongs to the multibitmap and is unlocked unchanged, so it is cloned first;
    // a page that will not lock leaves a null entry, keeping indices and the count.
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
  // A null result would be dereferenced by the calls below, so this check stops the comparison.
  ASSERT_NE(actual, nullptr);
  EXPECT_EQ(FreeImage_GetWidth(actual), FreeImage_GetWidth(expected));
  EXPECT_EQ(FreeImage_GetHeight(actual), FreeImage_GetHeight(expected));
  ASSERT_EQ(FreeImage_GetBPP(actual), FreeImage_GetBPP(expected));
  EXPECT_EQ(packedRows(actual), packedRows(expected));
  EXPECT_EQ(paletteBytes(actual), paletteBytes(expected));
}

}  // namespace imbrix::test
