// 8-bit palette TIFFs that leave out the optional SamplesPerPixel field, as
// some writers do: every operation reads the opaque one-sample image they
// declare.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "support/tiff_pages.h"

namespace imbrix::test {
namespace {

// An 8-bit palette image whose indexes run 0, 1, 2, ... and palette is colour.
ImagePtr makePalettePage(unsigned seed) {
  ImagePtr image = makeImage(8, 4, 8);
  for (unsigned y = 0; y < 4; ++y) {
    for (unsigned x = 0; x < 8; ++x) setPixel(image.get(), x, y, {BYTE(y * 8 + x + seed)});
  }
  Bytes palette;
  for (unsigned i = 0; i < 256; ++i)
    palette.insert(palette.end(), {BYTE(i * 3), BYTE(255 - i), BYTE(i * 7 + seed)});
  setPalette(image.get(), palette);
  return image;
}

// An uncompressed 8-bit palette TIFF with one page per image, written with
// or without the optional SamplesPerPixel field.
std::string paletteTiff(const std::vector<FIBITMAP*>& images, bool declareSamplesPerPixel) {
  std::vector<TiffPage> pages;
  pages.reserve(images.size());
  for (FIBITMAP* image : images)
    pages.push_back(paletteTiffPage(image, declareSamplesPerPixel, false));
  return asText(tiffFile(pages, false));
}

void expectOpaquePalettePage(FIBITMAP* actual, FIBITMAP* expected) {
  ASSERT_TRUE(actual);
  EXPECT_EQ(FreeImage_GetTransparencyCount(actual), 0u);
  EXPECT_FALSE(FreeImage_IsTransparent(actual));
  EXPECT_EQ(pixelRows(actual), pixelRows(expected));
  EXPECT_EQ(paletteBytes(actual), paletteBytes(expected));
}

// FreeImage 3.18 makes up a transparency table for such a page.
TEST(PaletteTiffWithoutSamplesPerPixel, IsTheOpaqueOneSampleImageItDeclares) {
  TempDir dir;
  ImagePtr first = makePalettePage(1);
  ImagePtr second = makePalettePage(2);
  writeFile(dir.file("one.tif"), paletteTiff({first.get()}, false));
  writeFile(dir.file("two.tif"), paletteTiff({first.get(), second.get()}, false));

  ASSERT_EQ(runImbrix({"-ftif", "-cpng", "one.tif", "one.png"}, dir.path()).exitCode, 0);
  expectOpaquePalettePage(loadBack(FIF_PNG, dir.file("one.png")).get(), first.get());

  ASSERT_EQ(runImbrix({"-ftif", "-t", "-w4", "-h4", "one.tif", "t", ".tif"}, dir.path()).exitCode,
            0);
  ImagePtr tile = loadBack(FIF_TIFF, dir.file("t1.tif"));
  ASSERT_TRUE(tile);
  EXPECT_EQ(FreeImage_GetTransparencyCount(tile.get()), 0u);

  // The page files hold the pages as they are, which the tool reads so again.
  const RunResult split = runImbrix({"-ftif", "-m", "two.tif", "p", ".tif"}, dir.path());
  EXPECT_EQ(split.exitCode, 0);
  EXPECT_EQ(split.out, "");
  const std::pair<const char*, FIBITMAP*> pages[] = {{"p0-8x4-8.tif", first.get()},
                                                     {"p1-8x4-8.tif", second.get()}};
  for (const auto& [name, expected] : pages) {
    SCOPED_TRACE(name);
    const std::string png = std::string(name) + ".png";
    ASSERT_EQ(runImbrix({"-ftif", "-cpng", name, png}, dir.path()).exitCode, 0);
    expectOpaquePalettePage(loadBack(FIF_PNG, dir.file(png)).get(), expected);
  }
}

TEST(PaletteTiffWithoutSamplesPerPixel, DeclaredTransparencyIsKept) {
  TempDir dir;
  ImagePtr page = makePalettePage(1);
  writeFile(dir.file("declared.tif"), paletteTiff({page.get()}, true));
  ASSERT_EQ(runImbrix({"-ftif", "-cpng", "declared.tif", "d.png"}, dir.path()).exitCode, 0);
  expectOpaquePalettePage(loadBack(FIF_PNG, dir.file("d.png")).get(), page.get());

  // The library's writer stores an 8-bit page with transparency as palette
  // plus alpha, with SamplesPerPixel 2: that transparency is the file's own.
  BYTE table[256];
  for (int i = 0; i < 256; ++i) table[i] = BYTE(255 - i);
  FreeImage_SetTransparencyTable(page.get(), table, 256);
  saveFixture(FIF_TIFF, page.get(), dir.file("alpha.tif"));
  ASSERT_EQ(runImbrix({"-ftif", "-cpng", "alpha.tif", "a.png"}, dir.path()).exitCode, 0);
  ImagePtr withAlpha = loadBack(FIF_PNG, dir.file("a.png"));
  ASSERT_TRUE(withAlpha);
  EXPECT_GT(FreeImage_GetTransparencyCount(withAlpha.get()), 0u);
}

}  // namespace
}  // namespace imbrix::test
