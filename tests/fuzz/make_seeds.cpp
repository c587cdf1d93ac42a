// Writes the seed corpora of the fuzz targets: small valid files of each
// format at each depth its writer takes, made through the library, the same
// files cut short, and the hostile files the test suite rebuilds. Each seed
// starts with the option bytes its target reads. Files other software made
// (producer_seeds.py) join them from the folders named after the corpora,
// each read in the format its extension names.
//
// Usage: make_seeds CORPORA_FOLDER [MADE_FOLDER...]   (a folder per target is
// made inside CORPORA_FOLDER)
#include <FreeImage.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "admission/hostile_files.h"
#include "support/format_names.h"

namespace fs = std::filesystem;

namespace {

using imbrix::test::kFormatCount;
using imbrix::test::kFormatNames;

struct Seed {
  std::string name;
  unsigned format;  // index into kFormatNames
  std::string bytes;
};

// Where the format stands in the targets' selector byte (tests/fuzz/harness.cpp).
constexpr unsigned indexOf(FREE_IMAGE_FORMAT format) {
  for (unsigned i = 0; i < kFormatCount; ++i) {
    if (kFormatNames[i].format == format) return i;
  }
  return 0;
}
constexpr unsigned kTifIndex = indexOf(FIF_TIFF);
constexpr unsigned kIcoIndex = indexOf(FIF_ICO);

// A w x h image whose pixels vary by position: colours, a palette that is no
// grey ramp, alpha from clear to opaque, and a blank (all zero) top-left
// quarter for the tile split to skip.
FIBITMAP* makeImage(unsigned width, unsigned height, unsigned bpp) {
  FIBITMAP* image =
      FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bpp));
  const unsigned lineBytes = FreeImage_GetLine(image);
  for (unsigned y = 0; y < height; ++y) {
    BYTE* line = FreeImage_GetScanLine(image, static_cast<int>(y));
    for (unsigned x = 0; x < lineBytes; ++x) {
      const bool blank = y >= height / 2 && x < lineBytes / 2;
      line[x] = blank ? 0 : static_cast<BYTE>(x * 37 + y * 11 + 1);
    }
  }
  if (RGBQUAD* palette = FreeImage_GetPalette(image)) {
    for (unsigned i = 0; i < FreeImage_GetColorsUsed(image); ++i) {
      palette[i].rgbRed = static_cast<BYTE>(i * 3);
      palette[i].rgbGreen = static_cast<BYTE>(255 - i);
      palette[i].rgbBlue = static_cast<BYTE>(i * 7);
    }
  }
  return image;
}

FIBITMAP* makeWideImage(FREE_IMAGE_TYPE type, unsigned width, unsigned height) {
  FIBITMAP* image = FreeImage_AllocateT(type, static_cast<int>(width), static_cast<int>(height));
  for (unsigned y = 0; y < height; ++y) {
    BYTE* line = FreeImage_GetScanLine(image, static_cast<int>(y));
    for (unsigned x = 0; x < FreeImage_GetLine(image); ++x) line[x] = static_cast<BYTE>(x * 13 + y);
  }
  return image;
}

std::string readAll(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::string encode(FREE_IMAGE_FORMAT format, FIBITMAP* image, int flags) {
  FIMEMORY* memory = FreeImage_OpenMemory();
  std::string bytes;
  if (FreeImage_SaveToMemory(format, image, memory, flags)) {
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    bytes.assign(reinterpret_cast<const char*>(data), size);
  }
  FreeImage_CloseMemory(memory);
  return bytes;
}

// A multipage file of the given pages, written through the library's
// multipage interface into a scratch file.
std::string encodePages(FREE_IMAGE_FORMAT format, const std::vector<FIBITMAP*>& pages,
                        const fs::path& scratch) {
  const std::string path = (scratch / "pages").string();
  fs::remove(path);
  FIMULTIBITMAP* file = FreeImage_OpenMultiBitmap(format, path.c_str(), TRUE, FALSE, FALSE, 0);
  for (FIBITMAP* page : pages) FreeImage_AppendPage(file, page);
  FreeImage_CloseMultiBitmap(file, 0);
  return readAll(path);
}

struct Variant {
  FREE_IMAGE_FORMAT format;
  int flags;
  const char* name;
};

std::vector<Seed> validFiles(const fs::path& scratch) {
  const Variant variants[] = {
      {FIF_PNG, 0, "png"},
      {FIF_PNG, PNG_INTERLACED, "interlaced-png"},
      {FIF_PNG, PNG_Z_NO_COMPRESSION, "stored-png"},
      {FIF_TARGA, 0, "tga"},
      {FIF_TARGA, TARGA_SAVE_RLE, "rle-tga"},
      {FIF_TIFF, 0, "tif"},
      {FIF_TIFF, TIFF_NONE, "raw-tif"},
      {FIF_TIFF, TIFF_PACKBITS, "packbits-tif"},
      {FIF_TIFF, TIFF_DEFLATE, "deflate-tif"},
      {FIF_BMP, 0, "bmp"},
      {FIF_BMP, BMP_SAVE_RLE, "rle-bmp"},
      {FIF_ICO, 0, "ico"},
  };
  std::vector<Seed> seeds;
  for (unsigned bpp : {1u, 4u, 8u, 16u, 24u, 32u}) {
    FIBITMAP* image = makeImage(13, 10, bpp);
    for (const Variant& variant : variants) {
      if (!FreeImage_FIFSupportsExportBPP(variant.format, static_cast<int>(bpp))) continue;
      std::string bytes = encode(variant.format, image, variant.flags);
      if (bytes.empty()) continue;
      seeds.push_back({std::string(variant.name) + "-" + std::to_string(bpp),
                       indexOf(variant.format), std::move(bytes)});
    }
    FreeImage_Unload(image);
  }
  for (FREE_IMAGE_TYPE type : {FIT_RGB16, FIT_RGBA16, FIT_UINT16}) {
    FIBITMAP* image = makeWideImage(type, 9, 7);
    for (FREE_IMAGE_FORMAT format : {FIF_PNG, FIF_TIFF}) {
      std::string bytes = encode(format, image, 0);
      if (bytes.empty()) continue;
      seeds.push_back({std::string("wide") + std::to_string(type) + "." +
                           kFormatNames[indexOf(format)].extension,
                       indexOf(format), std::move(bytes)});
    }
    FreeImage_Unload(image);
  }

  std::vector<FIBITMAP*> pages = {makeImage(16, 16, 32), makeImage(8, 8, 8), makeImage(32, 32, 24),
                                  makeImage(5, 3, 1)};
  seeds.push_back({"pages-tif", kTifIndex, encodePages(FIF_TIFF, pages, scratch)});
  seeds.push_back({"pages-ico", kIcoIndex, encodePages(FIF_ICO, pages, scratch)});
  for (FIBITMAP* page : pages) FreeImage_Unload(page);
  return seeds;
}

// The files in `folder` whose extension names one of the five formats.
std::vector<Seed> madeElsewhere(const fs::path& folder) {
  std::vector<Seed> seeds;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    for (unsigned i = 0; i < kFormatCount; ++i) {
      if (extension == std::string(".") + kFormatNames[i].extension) {
        seeds.push_back({entry.path().filename().string(), i, readAll(entry.path().string())});
      }
    }
  }
  return seeds;
}

std::vector<Seed> allSeeds(const fs::path& scratch, const std::vector<fs::path>& madeFolders) {
  std::vector<Seed> seeds;
  for (const fs::path& folder : madeFolders) {
    for (Seed& made : madeElsewhere(folder)) seeds.push_back(std::move(made));
  }
  for (const Seed& valid : validFiles(scratch)) {
    seeds.push_back(valid);
    int cut = 0;
    for (const std::string& part : imbrix::test::truncations(valid.bytes)) {
      seeds.push_back({valid.name + "-cut" + std::to_string(cut++), valid.format, part});
    }
  }
  for (const imbrix::test::HostileFile& hostile : imbrix::test::knownHostileFiles()) {
    seeds.push_back(
        {std::string("hostile-") + hostile.name, indexOf(hostile.format), hostile.bytes});
  }
  return seeds;
}

void writeSeed(const fs::path& folder, const std::string& name, const std::string& options,
               const std::string& bytes) {
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary) << options << bytes;
}

std::string optionByte(unsigned value) { return std::string(1, static_cast<char>(value)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_seeds CORPORA_FOLDER [MADE_FOLDER...]\n");
    return 1;
  }
  const fs::path corpora = argv[1];
  const fs::path scratch = corpora / ".scratch";
  fs::create_directories(scratch);
  FreeImage_Initialise(FALSE);
  // libtiff reports every EXIF tag probe of a write on standard error.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);

  unsigned count = 0;
  const std::vector<fs::path> madeFolders(argv + 2, argv + argc);
  for (const Seed& seed : allSeeds(scratch, madeFolders)) {
    const std::string format = optionByte(seed.format);
    writeSeed(corpora / "load", seed.name, format, seed.bytes);
    writeSeed(corpora / "alpha", seed.name, format, seed.bytes);
    // Every seed once to each target format would multiply the corpus by
    // five; the target format turns with the seed instead.
    const unsigned target = count++ % kFormatCount;
    writeSeed(corpora / "convert", seed.name, optionByte(seed.format + kFormatCount * target),
              seed.bytes);
    // Cells of 4 x 4 and of 3 x 7 pixels: even, odd and edge cells.
    writeSeed(corpora / "tiles", seed.name + "-4x4", format + optionByte(0x33), seed.bytes);
    writeSeed(corpora / "tiles", seed.name + "-3x7", format + optionByte(0x62), seed.bytes);
    if (seed.format == kTifIndex) writeSeed(corpora / "pages_tif", seed.name, "", seed.bytes);
    if (seed.format == kIcoIndex) writeSeed(corpora / "pages_ico", seed.name, "", seed.bytes);
  }
  FreeImage_DeInitialise();
  fs::remove_all(scratch);
  std::printf("%u seeds written to %s\n", count, corpora.c_str());
  return 0;
}
