#include "image/library/tiff_page_mend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/library/associated_alpha.h"
#include "image/library/tiff_reader.h"

namespace imbrix {

namespace {

// Of an RGBA image at 8 or 16 bits per sample, as the library delivers it.
void unassociateAlpha(FIBITMAP* image) {
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(image);
  const unsigned width = FreeImage_GetWidth(image);
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
    BYTE* row = FreeImage_GetScanLine(image, static_cast<int>(y));
    if (type == FIT_BITMAP && FreeImage_GetBPP(image) == 32) {
      for (BYTE* pixel = row; pixel < row + std::size_t{4} * width; pixel += 4) {
        for (const int colour : {FI_RGBA_BLUE, FI_RGBA_GREEN, FI_RGBA_RED}) {
          pixel[colour] = unassociated(pixel[colour], pixel[FI_RGBA_ALPHA]);
        }
      }
    } else if (type == FIT_RGBA16) {
      auto* pixels = reinterpret_cast<FIRGBA16*>(row);
      for (FIRGBA16* pixel = pixels; pixel < pixels + width; ++pixel) {
        for (WORD* colour : {&pixel->red, &pixel->green, &pixel->blue}) {
          *colour = unassociated(*colour, pixel->alpha);
        }
      }
    }
  }
}

// The grey and alpha samples of a page, interleaved, top row first, in the
// machine's byte order.
class GreyAndAlphaSamples {
 public:
  GreyAndAlphaSamples(std::uint32_t width, std::uint32_t height, std::size_t sampleBytes)
      : width_(width),
        height_(height),
        sampleBytes_(sampleBytes),
        samples_(std::size_t{width} * height * 2 * sampleBytes) {}

  // Reads them from the directory `tiff` stands at, wherever they lie:
  // strips or tiles, interleaved or one plane each.
  bool read(TIFF* tiff) {
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    const std::uint16_t planes = separate ? 2 : 1;
    for (std::uint16_t plane = 0; plane < planes; ++plane) {
      const int first = separate ? plane : -1;
      if (!(TIFFIsTiled(tiff) != 0 ? readTiles(tiff, plane, first)
                                   : readStrips(tiff, plane, first))) {
        return false;
      }
    }
    return true;
  }

  void unassociateAlpha() {
    if (sampleBytes_ == 1) {
      for (std::size_t at = 0; at < samples_.size(); at += 2) {
        samples_[at] = unassociated(samples_[at], samples_[at + 1]);
      }
      return;
    }
    for (std::size_t at = 0; at < samples_.size(); at += 4) {
      std::uint16_t pair[2];
      std::memcpy(pair, &samples_[at], 4);
      pair[0] = unassociated(pair[0], pair[1]);
      std::memcpy(&samples_[at], pair, 4);
    }
  }

  // The high byte of sample `which` (0 grey, 1 alpha) of pixel (x, y).
  BYTE highByte(std::uint32_t x, std::uint32_t y, unsigned which) const {
    const std::size_t at = ((std::size_t{y} * width_ + x) * 2 + which) * sampleBytes_;
    if (sampleBytes_ == 1) return samples_[at];
    std::uint16_t sample = 0;
    std::memcpy(&sample, &samples_[at], 2);
    return static_cast<BYTE>(sample >> 8);
  }

 private:
  bool readStrips(TIFF* tiff, std::uint16_t plane, int only) {
    std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize64(tiff)));
    for (std::uint32_t y = 0; y < height_; ++y) {
      if (TIFFReadScanline(tiff, line.data(), y, plane) < 0) return false;
      place(line.data(), 0, y, width_, only);
    }
    return true;
  }

  bool readTiles(TIFF* tiff, std::uint16_t plane, int only) {
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    if (tileWidth == 0 || tileHeight == 0) return false;
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize64(tiff)));
    const std::size_t tileRowBytes = std::size_t{tileWidth} * sampleBytes_ * (only < 0 ? 2 : 1);
    for (std::uint32_t top = 0; top < height_; top += tileHeight) {
      for (std::uint32_t left = 0; left < width_; left += tileWidth) {
        if (TIFFReadTile(tiff, tile.data(), left, top, 0, plane) < 0) return false;
        const std::uint32_t columns = std::min(tileWidth, width_ - left);
        for (std::uint32_t row = 0; row < tileHeight && top + row < height_; ++row) {
          place(&tile[row * tileRowBytes], left, top + row, columns, only);
        }
      }
    }
    return true;
  }

  // Puts `count` pixels' samples from (x, y) on: both of each, or only the
  // one numbered `only`.
  void place(const std::uint8_t* from, std::uint32_t x, std::uint32_t y, std::uint32_t count,
             int only) {
    std::uint8_t* to = &samples_[(std::size_t{y} * width_ + x) * 2 * sampleBytes_];
    if (only < 0) {
      std::memcpy(to, from, std::size_t{count} * 2 * sampleBytes_);
      return;
    }
    to += static_cast<std::size_t>(only) * sampleBytes_;
    for (std::uint32_t i = 0; i < count; ++i, to += 2 * sampleBytes_, from += sampleBytes_) {
      std::memcpy(to, from, sampleBytes_);
    }
  }

  std::uint32_t width_;
  std::uint32_t height_;
  std::size_t sampleBytes_;
  std::vector<std::uint8_t> samples_;
};

// The page's grey and alpha read with the TIFF codec; null when they
// cannot be.
ImagePtr readGreyAndAlpha(const InputFile& input, std::size_t pageNumber, FIBITMAP* delivered,
                          bool associated) {
  const TiffReader tiff(input.bytes(), input.name());
  if (!tiff.get() || TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(pageNumber)) == 0) {
    return nullptr;
  }
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bits = 0;
  std::uint16_t samples = 0;
  std::uint16_t photometric = 0;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  // The page the library delivered, as the tool's own reader of the
  // directory saw it.
  if (width != FreeImage_GetWidth(delivered) || height != FreeImage_GetHeight(delivered) ||
      samples != 2 || (bits != 8 && bits != 16)) {
    return nullptr;
  }
  GreyAndAlphaSamples pixels(width, height, bits / 8u);
  if (!pixels.read(tiff.get())) return nullptr;
  if (associated) pixels.unassociateAlpha();

  ImagePtr image(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 32));
  if (!image) return nullptr;
  const BYTE white = photometric == PHOTOMETRIC_MINISWHITE ? 255 : 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    BYTE* pixel = FreeImage_GetScanLine(image.get(), static_cast<int>(height - 1 - y));
    for (std::uint32_t x = 0; x < width; ++x, pixel += 4) {
      const auto grey = static_cast<BYTE>(pixels.highByte(x, y, 0) ^ white);
      pixel[FI_RGBA_BLUE] = pixel[FI_RGBA_GREEN] = pixel[FI_RGBA_RED] = grey;
      pixel[FI_RGBA_ALPHA] = pixels.highByte(x, y, 1);
    }
  }
  FreeImage_SetDotsPerMeterX(image.get(), FreeImage_GetDotsPerMeterX(delivered));
  FreeImage_SetDotsPerMeterY(image.get(), FreeImage_GetDotsPerMeterY(delivered));
  FreeImage_CloneMetadata(image.get(), delivered);
  return image;
}

}  // namespace

MendedTiffPage mendTiffPage(const TiffPageFacts& directories, FIBITMAP* page,
                            const InputFile& input, std::size_t pageNumber) {
  directories.dropUndeclaredTransparency(page, pageNumber);
  directories.takeColourMapHighBytes(page, pageNumber);
  MendedTiffPage mended;
  const bool associated = directories.associatesAlpha(pageNumber);
  if (directories.holdsGreyAndAlpha(pageNumber)) {
    mended.replacement = readGreyAndAlpha(input, pageNumber, page, associated);
    mended.unreadable = !mended.replacement;
  } else if (associated) {
    unassociateAlpha(page);
  }
  return mended;
}

ImagePtr mendTiffPage(const TiffPageFacts& directories, ImagePtr image, const InputFile& input) {
  if (!image) return image;
  MendedTiffPage mended = mendTiffPage(directories, image.get(), input, 0);
  if (mended.unreadable) return nullptr;
  return mended.replacement ? std::move(mended.replacement) : std::move(image);
}

}  // namespace imbrix
