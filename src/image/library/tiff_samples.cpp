#include "image/library/tiff_samples.h"

#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "image/library/associated_alpha.h"
#include "image/library/tiff_reader.h"

namespace imbrix {

namespace {

using Colour = std::array<BYTE, 3>;  // red, green, blue

// How the page's samples are laid out, as libtiff reads its directory.
struct Layout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bits = 1;
  std::uint16_t samples = 1;
  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  bool separate = false;  // one plane a sample
  unsigned colours = 1;   // the samples of a pixel's colour; the next is its alpha
  bool alpha = false;
  bool associated = false;
  bool signedSamples = false;   // 16-bit grey, its range shown as unsigned
  std::uint32_t bandRows = 0;   // of a strip or a row of tiles
  std::uint32_t tileWidth = 0;  // 0 for strips

  unsigned samplesUsed() const { return colours + (alpha ? 1 : 0); }
  unsigned planesUsed() const { return separate ? samplesUsed() : 1; }
  unsigned maxSample() const { return (1u << bits) - 1; }
};

unsigned coloursOf(std::uint16_t photometric) {
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE: return 1;
    case PHOTOMETRIC_RGB: return 3;
    case PHOTOMETRIC_SEPARATED: return 4;
    default: return 0;
  }
}

std::optional<Layout> readLayout(TIFF* tiff) {
  Layout layout;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint16_t format = SAMPLEFORMAT_UINT;
  std::uint16_t inks = INKSET_CMYK;
  if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) == 0 ||
      TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height) == 0 ||
      TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric) == 0) {
    return std::nullopt;
  }
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
  layout.separate = planar == PLANARCONFIG_SEPARATE;
  layout.colours = coloursOf(layout.photometric);
  const bool cmyk = layout.photometric != PHOTOMETRIC_SEPARATED || inks == INKSET_CMYK;
  layout.signedSamples = format == SAMPLEFORMAT_INT && layout.bits == 16 && layout.samples == 1 &&
                         layout.photometric == PHOTOMETRIC_MINISBLACK;
  if (layout.width == 0 || layout.height == 0 || layout.bits == 0 || layout.bits > 16 ||
      (format != SAMPLEFORMAT_UINT && !layout.signedSamples) || layout.colours == 0 || !cmyk ||
      layout.samples < layout.colours) {
    return std::nullopt;
  }
  // Every extra sample is some kind of alpha to other readers.
  layout.alpha = layout.samples > layout.colours;
  std::uint16_t extras = 0;
  std::uint16_t* kinds = nullptr;
  layout.associated = layout.alpha &&
                      TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extras, &kinds) != 0 &&
                      extras > 0 && kinds[0] == EXTRASAMPLE_ASSOCALPHA;

  if (TIFFIsTiled(tiff) != 0) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &layout.tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &layout.bandRows);
    if (layout.tileWidth == 0) return std::nullopt;
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &layout.bandRows);
  }
  layout.bandRows = std::min(layout.bandRows, layout.height);
  if (layout.bandRows == 0) return std::nullopt;
  return layout;
}

// A sample of `bits` bits brought to 8.
BYTE eightBits(unsigned value, unsigned bits) {
  if (bits >= 8) return static_cast<BYTE>(value >> (bits - 8));
  return static_cast<BYTE>(value * 255u / ((1u << bits) - 1));
}

// The palette's colours; a colour map of none but values below 256 is an
// 8-bit one, as libtiff and the library take it.
std::optional<std::vector<Colour>> readPalette(TIFF* tiff, const Layout& layout) {
  std::uint16_t* red = nullptr;
  std::uint16_t* green = nullptr;
  std::uint16_t* blue = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) == 0) return std::nullopt;
  const std::size_t entries = std::size_t{1} << layout.bits;
  bool sixteenBits = false;
  for (std::size_t i = 0; i < entries; ++i) {
    sixteenBits = sixteenBits || red[i] > 255 || green[i] > 255 || blue[i] > 255;
  }
  const unsigned shift = sixteenBits ? 8 : 0;
  std::vector<Colour> palette(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    palette[i] = {static_cast<BYTE>(red[i] >> shift), static_cast<BYTE>(green[i] >> shift),
                  static_cast<BYTE>(blue[i] >> shift)};
  }
  return palette;
}

// (255 - ink) * (255 - black) / 255, rounded, as Pillow computes it.
BYTE printed(BYTE ink, BYTE black) {
  const unsigned paper = 255u - black;
  const unsigned covered = ink * paper + 128;
  return static_cast<BYTE>(paper - ((covered >> 8) + covered) / 256);
}

// The samples of one decoded row, the whole width, in each plane used.
struct RowSamples {
  explicit RowSamples(const Layout& rowLayout) : layout(rowLayout) {}

  // Sample `which` of pixel `x`.
  unsigned sample(std::uint32_t x, unsigned which) const {
    const std::uint8_t* row = planes[layout.separate ? which : 0];
    const std::uint64_t index = layout.separate ? x : std::uint64_t{x} * layout.samples + which;
    const unsigned bits = layout.bits;
    // libtiff hands 16-bit samples over in the machine's order; narrower
    // ones stay packed from the high bit down.
    if (bits == 8) return row[index];
    if (bits == 16) {
      std::uint16_t value = 0;
      std::memcpy(&value, row + index * 2, 2);
      // -32768 to 32767 shown as 0 to 65535, as ImageMagick shows them.
      return layout.signedSamples ? value ^ 0x8000u : value;
    }
    const std::uint64_t bit = index * bits;
    const unsigned skip = static_cast<unsigned>(bit % 8);
    const unsigned span = (skip + bits + 7) / 8;
    std::uint32_t word = 0;
    for (unsigned i = 0; i < span; ++i) word = word << 8 | row[bit / 8 + i];
    return (word >> (span * 8 - skip - bits)) & layout.maxSample();
  }

  const Layout& layout;
  std::array<const std::uint8_t*, 5> planes{};  // colours and alpha, at most
};

// The decoded rows of one band of the page: a strip, or a row of tiles, for
// each plane used, each row the whole width.
class Band {
 public:
  Band(TIFF* tiff, const Layout& layout)
      : tiff_(tiff),
        layout_(layout),
        rowBytes_(static_cast<std::size_t>(TIFFScanlineSize64(tiff))),
        rows_(std::size_t{layout.planesUsed()} * layout.bandRows * rowBytes_) {
    if (layout.tileWidth != 0) tile_.resize(static_cast<std::size_t>(TIFFTileSize64(tiff)));
  }

  // Reads the band whose first row is `top`.
  bool read(std::uint32_t top) {
    const std::uint32_t rows = std::min(layout_.bandRows, layout_.height - top);
    for (unsigned plane = 0; plane < layout_.planesUsed(); ++plane) {
      const bool complete =
          layout_.tileWidth != 0 ? readTiles(top, rows, plane) : readStrip(top, rows, plane);
      if (!complete) return false;
    }
    return true;
  }

  // Row `y` of the band.
  RowSamples row(std::uint32_t y) const {
    RowSamples samples(layout_);
    for (unsigned plane = 0; plane < layout_.planesUsed(); ++plane) {
      samples.planes[plane] = &rows_[rowStart(plane, y)];
    }
    return samples;
  }

 private:
  std::size_t rowStart(unsigned plane, std::uint32_t y) const {
    return (std::size_t{plane} * layout_.bandRows + y) * rowBytes_;
  }

  bool readStrip(std::uint32_t top, std::uint32_t rows, unsigned plane) {
    const auto wanted = static_cast<tmsize_t>(std::size_t{rows} * rowBytes_);
    const std::uint32_t strip = TIFFComputeStrip(tiff_, top, static_cast<std::uint16_t>(plane));
    return TIFFReadEncodedStrip(tiff_, strip, &rows_[rowStart(plane, 0)], wanted) == wanted;
  }

  bool readTiles(std::uint32_t top, std::uint32_t rows, unsigned plane) {
    const auto tileRowBytes = static_cast<std::size_t>(TIFFTileRowSize64(tiff_));
    const unsigned pixelBits = layout_.bits * (layout_.separate ? 1u : layout_.samples);
    for (std::uint32_t left = 0; left < layout_.width; left += layout_.tileWidth) {
      if (TIFFReadTile(tiff_, tile_.data(), left, top, 0, static_cast<std::uint16_t>(plane)) < 0) {
        return false;
      }
      // Tiles are 16 pixels wide or a multiple of it: each starts on a byte.
      const std::size_t at = std::size_t{left} * pixelBits / 8;
      const std::size_t length = std::min(tileRowBytes, rowBytes_ - at);
      for (std::uint32_t row = 0; row < rows; ++row) {
        std::memcpy(&rows_[rowStart(plane, row) + at], &tile_[row * tileRowBytes], length);
      }
    }
    return true;
  }

  TIFF* tiff_;
  const Layout& layout_;
  std::size_t rowBytes_;
  std::vector<std::uint8_t> rows_;
  std::vector<std::uint8_t> tile_;
};

// A pixel's colour and alpha at 8 bits, from its samples.
class PixelReader {
 public:
  PixelReader(const Layout& layout, std::vector<Colour> palette)
      : layout_(layout), palette_(std::move(palette)) {}

  // Writes the pixel at `to` as the library keeps it: blue, green, red and,
  // with alpha, alpha.
  void put(const RowSamples& row, std::uint32_t x, BYTE* to) const {
    const auto at8 = [&](unsigned which) { return eightBits(row.sample(x, which), layout_.bits); };
    const auto straight = [&](unsigned which) { return straightSample(row, x, which); };
    Colour colour{};
    switch (layout_.photometric) {
      case PHOTOMETRIC_MINISWHITE: colour.fill(static_cast<BYTE>(255 - straight(0))); break;
      case PHOTOMETRIC_MINISBLACK: colour.fill(straight(0)); break;
      case PHOTOMETRIC_PALETTE: colour = palette_[row.sample(x, 0)]; break;
      case PHOTOMETRIC_RGB: colour = {straight(0), straight(1), straight(2)}; break;
      default: {
        const BYTE black = at8(3);
        colour = {printed(at8(0), black), printed(at8(1), black), printed(at8(2), black)};
      }
    }
    to[FI_RGBA_RED] = colour[0];
    to[FI_RGBA_GREEN] = colour[1];
    to[FI_RGBA_BLUE] = colour[2];
    if (!layout_.alpha) return;
    const BYTE alpha = at8(layout_.colours);
    to[FI_RGBA_ALPHA] = alpha;
    if (!layout_.associated || storesColourSamples()) return;
    // A palette's colours and those printed from inks are no samples of
    // their own: the alpha is taken out of the colours they show.
    for (const int channel : {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE}) {
      to[channel] = unassociated(to[channel], alpha);
    }
  }

 private:
  bool storesColourSamples() const {
    return layout_.photometric == PHOTOMETRIC_MINISWHITE ||
           layout_.photometric == PHOTOMETRIC_MINISBLACK || layout_.photometric == PHOTOMETRIC_RGB;
  }

  // Colour sample `which` as stored, at 8 bits, associated alpha taken out
  // of it: at the samples' own 16 bits where they have them, as from the
  // library's own 16-bit RGBA, and at 8 bits otherwise.
  BYTE straightSample(const RowSamples& row, std::uint32_t x, unsigned which) const {
    const unsigned value = row.sample(x, which);
    if (!layout_.associated) return eightBits(value, layout_.bits);
    const unsigned alpha = row.sample(x, layout_.colours);
    if (layout_.bits == 16) {
      return static_cast<BYTE>(
          unassociated(static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(alpha)) >> 8);
    }
    return unassociated(eightBits(value, layout_.bits), eightBits(alpha, layout_.bits));
  }

  const Layout& layout_;
  std::vector<Colour> palette_;
};

// The resolution as the library's reader takes it: in inches where the unit
// is none.
void takeResolution(TIFF* tiff, FIBITMAP* image) {
  float x = 300.0F;
  float y = 300.0F;
  std::uint16_t unit = RESUNIT_INCH;
  TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x);
  TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y);
  if (unit == RESUNIT_NONE && x > 0.0F && y > 0.0F) unit = RESUNIT_INCH;
  const double perMeter = unit == RESUNIT_INCH ? 1 / 0.0254 : unit == RESUNIT_CENTIMETER ? 100 : 0;
  if (perMeter == 0) return;
  // Rounded as the library's reader rounds, so that both readers give a page
  // the same resolution; the values are never negative.
  // NOLINTBEGIN(bugprone-incorrect-roundings)
  FreeImage_SetDotsPerMeterX(image, static_cast<unsigned>(x * perMeter + 0.5));
  FreeImage_SetDotsPerMeterY(image, static_cast<unsigned>(y * perMeter + 0.5));
  // NOLINTEND(bugprone-incorrect-roundings)
}

// The page's ICC profile, where it describes the colours the image holds: a
// CMYK profile does not describe their RGB.
void takeProfile(TIFF* tiff, const Layout& layout, FIBITMAP* image) {
  std::uint32_t size = 0;
  void* profile = nullptr;
  if (layout.photometric != PHOTOMETRIC_SEPARATED &&
      TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &size, &profile) != 0 && size > 0) {
    FreeImage_CreateICCProfile(image, profile, static_cast<long>(size));
  }
}

}  // namespace

ImagePtr readTiffPageSamples(const ByteSource& page) {
  const TiffReader tiff(page);
  if (tiff.get() == nullptr) return nullptr;
  const std::optional<Layout> layout = readLayout(tiff.get());
  if (!layout) return nullptr;
  std::vector<Colour> palette;
  if (layout->photometric == PHOTOMETRIC_PALETTE) {
    std::optional<std::vector<Colour>> colours = readPalette(tiff.get(), *layout);
    if (!colours) return nullptr;
    palette = std::move(*colours);
  }
  const PixelReader pixels(*layout, std::move(palette));

  const unsigned bpp = layout->alpha ? 32 : 24;
  ImagePtr image(FreeImage_Allocate(static_cast<int>(layout->width),
                                    static_cast<int>(layout->height), static_cast<int>(bpp)));
  if (!image) return nullptr;
  Band band(tiff.get(), *layout);
  for (std::uint32_t top = 0; top < layout->height; top += layout->bandRows) {
    if (!band.read(top)) return nullptr;
    const std::uint32_t rows = std::min(layout->bandRows, layout->height - top);
    for (std::uint32_t y = 0; y < rows; ++y) {
      const auto line = static_cast<int>(layout->height - 1 - (top + y));
      BYTE* to = FreeImage_GetScanLine(image.get(), line);
      const RowSamples row = band.row(y);
      for (std::uint32_t x = 0; x < layout->width; ++x, to += bpp / 8) pixels.put(row, x, to);
    }
  }
  takeResolution(tiff.get(), image.get());
  takeProfile(tiff.get(), *layout, image.get());
  return image;
}

}  // namespace imbrix
