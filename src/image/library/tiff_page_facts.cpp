#include "image/library/tiff_page_facts.h"

#include <algorithm>
#include <cstdint>

namespace imbrix {

namespace {

// CCITT modified Huffman, Group 3, Group 4, and modified Huffman with word
// alignment.
bool isFaxCoding(std::uint16_t compression) {
  return compression == 2 || compression == 3 || compression == 4 || compression == 32771;
}

// The library reader's own test of a page's sample width, which it applies
// before anything else.
bool libraryTakesSampleWidth(std::uint16_t photometric, std::uint16_t bits) {
  const bool grey = photometric == kMinIsWhite || photometric == kMinIsBlack;
  switch (bits) {
    case 1:
    case 4: return grey || photometric == kPalette;
    case 8: return true;
    case 16: return photometric != kPalette;
    case 32: return grey || photometric == kLogLuv;
    case 64:
    case 128: return photometric == kMinIsBlack;
    default: return false;
  }
}

// The library reader's test of the bits of a pixel, all samples together,
// which it keeps in 16 bits.
bool libraryTakesPixelWidth(std::uint16_t bits) {
  switch (bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
    case 48:
    case 64:
    case 96:
    case 128: return true;
    default: return false;
  }
}

// FreeImage 3.18 shows 8-bit CMYK as (255 - c) * (255 - k) / 255 truncated,
// one below what Pillow and ImageMagick show in many pixels, and refuses CMYK
// with a sample past the inks, as ImageMagick and GraphicsMagick write an
// image with alpha in CMYK.
bool libraryMisreadsInks(const TiffPageCoding& page) {
  return page.photometric == kSeparated && page.inkSet == 1 &&
         (page.bitsPerSample == 8 || page.samplesPerPixel > 4);
}

// The colour samples of a pixel under the photometric interpretations the
// tool reads itself; 0 for any other.
unsigned colourSamples(const TiffPageCoding& page) {
  switch (page.photometric.value_or(kLogLuv)) {
    case kMinIsWhite:
    case kMinIsBlack:
    case kPalette: return 1;
    case kRgb: return 3;
    case kSeparated: return page.inkSet == 1 ? 4 : 0;
    default: return 0;
  }
}

// FreeImage 3.18 reads signed 16-bit grey (GeoTIFF elevation bands) as an
// image of signed samples, which no operation takes at 8 bits per channel.
// Other readers disagree on it: ImageMagick maps the signed range onto the
// unsigned one, GraphicsMagick takes the bits as unsigned, libvips and Pillow
// keep the signed values and clip them to 0 at 8 bits; on min-is-white they
// disagree further, and that stays with the library.
bool holdsSignedGrey(const TiffPageCoding& page) {
  return page.photometric == kMinIsBlack && page.samplesPerPixel == 1 && page.bitsPerSample == 16;
}

}  // namespace

TiffPageFacts::TiffPageFacts(FREE_IMAGE_FORMAT format, const ByteSource& file, std::size_t upTo) {
  if (format != FIF_TIFF || upTo == 0) return;
  *this = TiffPageFacts(file, readTiffChain(file, upTo), upTo);
}

TiffPageFacts::TiffPageFacts(const ByteSource& file, const std::optional<TiffChain>& chain,
                             std::size_t upTo) {
  if (!chain) return;
  pages_ = readTiffPageCodings(file, *chain, upTo);
  coded_ = static_cast<std::size_t>(
      std::find_if(pages_.begin(), pages_.end(),
                   [](const TiffPageCoding& page) { return !page.codingRead; }) -
      pages_.begin());
}

bool TiffPageFacts::faxCoded(std::size_t pageNumber) const {
  return pageNumber < coded_ && isFaxCoding(pages_[pageNumber].compression);
}

std::optional<DeclaredSize> TiffPageFacts::declaredSize(std::size_t pageNumber) const {
  if (pageNumber >= pages_.size()) return std::nullopt;
  return pages_[pageNumber].declared;
}

bool TiffPageFacts::readWithoutTheLibrary(std::size_t pageNumber) const {
  if (pageNumber >= coded_) return false;
  const TiffPageCoding& page = pages_[pageNumber];
  if (page.sampleFormat == kSignedSamples) return holdsSignedGrey(page);
  const unsigned colours = colourSamples(page);
  return colours > 0 && page.samplesPerPixel >= colours && page.bitsPerSample <= 16 &&
         page.sampleFormat == kUnsignedSamples &&
         (!libraryTakesSampleWidth(*page.photometric, page.bitsPerSample) ||
          libraryMisreadsInks(page));
}

bool TiffPageFacts::libraryWritesAnAbsentPalette(std::size_t pageNumber) const {
  if (pageNumber >= count()) return false;
  const TiffPageCoding& page = pages_[pageNumber];
  const unsigned pixelBits = 4U * page.samplesPerPixel;
  return page.photometric == kPalette && page.bitsPerSample == 4 && pixelBits > 8 &&
         libraryTakesPixelWidth(static_cast<std::uint16_t>(pixelBits));
}

void TiffPageFacts::takeColourMapHighBytes(FIBITMAP* page, std::size_t pageNumber) const {
  if (pageNumber >= coded_ || pages_[pageNumber].photometric != kPalette ||
      FreeImage_GetBPP(page) > 8) {
    return;
  }
  const std::vector<std::uint16_t>& map = pages_[pageNumber].colourMap;
  const unsigned entries = FreeImage_GetColorsUsed(page);
  // A map of none but values below 256 is an 8-bit one, which the library
  // takes as it stands.
  if (map.size() != std::size_t{3} * entries ||
      std::all_of(map.begin(), map.end(), [](std::uint16_t value) { return value < 256; })) {
    return;
  }
  RGBQUAD* palette = FreeImage_GetPalette(page);
  for (unsigned i = 0; i < entries; ++i) {
    palette[i].rgbRed = static_cast<BYTE>(map[i] >> 8);
    palette[i].rgbGreen = static_cast<BYTE>(map[entries + i] >> 8);
    palette[i].rgbBlue = static_cast<BYTE>(map[2 * entries + i] >> 8);
  }
}

bool TiffPageFacts::holdsGreyAndAlpha(std::size_t pageNumber) const {
  if (pageNumber >= coded_) return false;
  const TiffPageCoding& page = pages_[pageNumber];
  const bool grey = page.photometric == kMinIsWhite || page.photometric == kMinIsBlack;
  // Unspecified (0), associated (1) or unassociated (2): an unspecified
  // sample is alpha here as the library takes it beside RGB, and as
  // ImageMagick reads both.
  const bool alpha = page.firstExtra && *page.firstExtra <= 2;
  return grey && alpha && page.samplesPerPixel == 2 &&
         (page.bitsPerSample == 8 || page.bitsPerSample == 16) && page.sampleFormat == 1;
}

bool TiffPageFacts::associatesAlpha(std::size_t pageNumber) const {
  if (pageNumber >= coded_ || pages_[pageNumber].firstExtra != 1) return false;
  const TiffPageCoding& page = pages_[pageNumber];
  const bool rgba = page.photometric == kRgb && page.samplesPerPixel == 4;
  return rgba || holdsGreyAndAlpha(pageNumber);
}

void TiffPageFacts::dropUndeclaredTransparency(FIBITMAP* page, std::size_t pageNumber) const {
  if (pageNumber >= coded_ || pages_[pageNumber].declaresSamplesPerPixel) return;
  if (FreeImage_GetBPP(page) == 8 && FreeImage_GetTransparencyCount(page) > 0) {
    FreeImage_SetTransparencyTable(page, nullptr, 0);
  }
}

}  // namespace imbrix
