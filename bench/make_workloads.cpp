// Writes the benchmark's input files into the folder named on the command
// line. Every pixel comes from a fixed formula and a counter-based hash, so
// two runs on any machine write the same pixels.
#include <FreeImage.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Image {
  FIBITMAP* bitmap;
  explicit Image(FIBITMAP* b) : bitmap(b) {}
  ~Image() { FreeImage_Unload(bitmap); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
};

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// Smooth gradients, with a little noise in one square of every four: the
// noisy squares compress like a photograph, the rest like painted art. (All
// noise would make every PNG save of a large image take several seconds and
// the whole run far longer.)
void paintPixel(BYTE* pixel, unsigned bytes, unsigned x, unsigned y, unsigned size, uint32_t seed) {
  const bool noisy = (x * 8 / size + y * 8 / size) % 4 == 0;
  const uint32_t noise = noisy ? hash(x, y, seed) : 0;
  pixel[FI_RGBA_RED] = static_cast<BYTE>((x * 255 / size + (noise & 7)) & 0xFF);
  pixel[FI_RGBA_GREEN] = static_cast<BYTE>((y * 255 / size + (noise >> 3 & 7)) & 0xFF);
  pixel[FI_RGBA_BLUE] = static_cast<BYTE>(((x ^ y) + seed * 37 + (noise >> 6 & 3)) & 0xFF);
  if (bytes == 4)
    pixel[FI_RGBA_ALPHA] = static_cast<BYTE>(((x + 2 * y) / 8 + (noise >> 9 & 15)) & 0xFF);
}

FIBITMAP* paint(unsigned width, unsigned height, unsigned bpp, uint32_t seed) {
  FIBITMAP* image =
      FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bpp));
  const unsigned bytes = bpp / 8;
  for (unsigned y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(image, static_cast<int>(height - 1 - y));
    for (unsigned x = 0; x < width; ++x) paintPixel(row + x * bytes, bytes, x, y, width, seed);
  }
  return image;
}

// A sprite: a round shape on transparent black, so a cell's corners are zero.
void paintSprite(FIBITMAP* sheet, unsigned left, unsigned top, unsigned size, uint32_t seed) {
  const unsigned height = FreeImage_GetHeight(sheet);
  const int centre = static_cast<int>(size) / 2;
  for (unsigned j = 0; j < size; ++j) {
    BYTE* row = FreeImage_GetScanLine(sheet, static_cast<int>(height - 1 - (top + j)));
    for (unsigned i = 0; i < size; ++i) {
      const int dx = static_cast<int>(i) - centre;
      const int dy = static_cast<int>(j) - centre;
      if (dx * dx + dy * dy > centre * centre) continue;
      BYTE* pixel = row + (left + i) * 4;
      paintPixel(pixel, 4, i, j, size, seed);
      pixel[FI_RGBA_ALPHA] = 255;
    }
  }
}

// Cells are blank where the hash says so (about 40%) and, when
// `blankFrom` is given, from that column of the bottom row on.
FIBITMAP* paintSheet(unsigned cells, unsigned cellSize, unsigned blankFrom) {
  FIBITMAP* sheet = FreeImage_Allocate(static_cast<int>(cells * cellSize),
                                       static_cast<int>(cells * cellSize), 32);
  for (unsigned r = 0; r < cells; ++r) {
    for (unsigned c = 0; c < cells; ++c) {
      const bool blank = r == cells - 1 ? c >= blankFrom : hash(c, r, 7) % 100 < 40;
      if (!blank) paintSprite(sheet, c * cellSize, r * cellSize, cellSize, r * cells + c);
    }
  }
  return sheet;
}

bool save(FREE_IMAGE_FORMAT format, FIBITMAP* image, const std::string& path) {
  if (FreeImage_Save(format, image, path.c_str(), 0)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

bool saveMultipage(FREE_IMAGE_FORMAT format, const std::string& path, const unsigned* sizes,
                   unsigned count, unsigned bpp) {
  std::remove(path.c_str());
  FIMULTIBITMAP* file = FreeImage_OpenMultiBitmap(format, path.c_str(), TRUE, FALSE, TRUE, 0);
  if (file == nullptr) return false;
  for (unsigned page = 0; page < count; ++page) {
    const Image image(paint(sizes[page], sizes[page], bpp, page + 1));
    FreeImage_AppendPage(file, image.bitmap);
  }
  return FreeImage_CloseMultiBitmap(file, 0) != FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_workloads FOLDER\n");
    return 1;
  }
  const std::string dir = std::string(argv[1]) + "/";
  bool ok = true;
  {
    const Image colour(paint(4096, 4096, 24, 1));
    ok &= save(FIF_TARGA, colour.bitmap, dir + "photo24.tga");
    ok &= save(FIF_PNG, colour.bitmap, dir + "photo24.png");
  }
  {
    const Image image(paint(4096, 4096, 32, 2));
    ok &= save(FIF_PNG, image.bitmap, dir + "photo32.png");
    const Image colour(FreeImage_ConvertTo24Bits(image.bitmap));
    const Image alpha(FreeImage_GetChannel(image.bitmap, FICC_ALPHA));
    ok &= save(FIF_PNG, colour.bitmap, dir + "colour24.png");
    ok &= save(FIF_PNG, alpha.bitmap, dir + "alpha8.png");
  }
  {
    const Image icon(paint(32, 32, 32, 3));
    ok &= save(FIF_PNG, icon.bitmap, dir + "icon32.png");
  }
  {
    const Image sheet(paintSheet(64, 32, 64));
    ok &= save(FIF_PNG, sheet.bitmap, dir + "sheet2048.png");
  }
  {
    // 65,536 cells of 32 x 32, about 39,000 of them to write.
    const Image sheet(paintSheet(256, 32, 256));
    ok &= save(FIF_PNG, sheet.bitmap, dir + "sheet8192.png");
  }
  {
    const Image sheet(paintSheet(32, 32, 20));
    ok &= save(FIF_PNG, sheet.bitmap, dir + "sheet1024.png");
    const Image tile(FreeImage_Allocate(32, 32, 32));
    paintSprite(tile.bitmap, 0, 0, 32, 99);
    ok &= save(FIF_PNG, tile.bitmap, dir + "tile32.png");
  }
  unsigned pageSizes[50];
  for (unsigned& size : pageSizes) size = 512;
  ok &= saveMultipage(FIF_TIFF, dir + "pages50.tif", pageSizes, 50, 24);
  // Many small pages: where a cost that grows with the page count shows.
  std::vector<unsigned> smallPages(5000, 8);
  ok &= saveMultipage(FIF_TIFF, dir + "pages5000.tif", smallPages.data(), 5000, 24);
  {
    const Image page(paint(512, 512, 24, 60));
    ok &= save(FIF_TIFF, page.bitmap, dir + "page512.tif");
  }
  const unsigned iconSizes[] = {16, 24, 32, 48, 64, 128, 256};
  ok &= saveMultipage(FIF_ICO, dir + "app.ico", iconSizes, 7, 32);
  {
    const Image icon(paint(48, 48, 32, 70));
    ok &= save(FIF_ICO, icon.bitmap, dir + "icon48.ico");
  }
  return ok ? 0 : 1;
}
