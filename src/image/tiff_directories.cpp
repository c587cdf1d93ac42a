/*
 * Reads each TIFF page's coding fields from the file's directory chain and answers questions about
 * them by page number. The delegating constructor walks the chain once, and the queries index the
 * stored pages. A page number past the last read page counts as false in every query, so a short
 * or missing chain never fails a caller.
 */
#include "image/tiff_directories.h"

#include <cstdint>

namespace imbrix {

namespace {

// CCITT modified Huffman, Group 3, Group 4, and modified Huffman with word
// alignment.
bool isFaxCoding(std::uint16_t compression) {
  return compression == 2 || compression == 3 || compression == 4 || compression == 32771;
}

}  // namespace

// Anything other than a TIFF, or a request for no pages, leaves the list empty.
TiffDirectories::TiffDirectories(FREE_IMAGE_FORMAT format, const ByteSource& file,
                                 std::size_t upTo) {
  if (format != FIF_TIFF || upTo == 0) return;
  *this = TiffDirectories(file, readTiffChain(file, upTo), upTo);
}

TiffDirectories::TiffDirectories(const ByteSource& file, const std::optional<TiffChain>& chain,
                                 std::size_t upTo) {
  // A chain that could not be read leaves no pages, so every query answers false.
  if (!chain) return;
  directories_ = tiffPageCodings(file, *chain, upTo);
}

bool TiffDirectories::faxCoded(std::size_t pageNumber) const {
  return pageNumber < count() && isFaxCoding(directories_[pageNumber].compression);
}

bool TiffDirectories::holdsGreyAndAlpha(std::size_t pageNumber) const {
  if (pageNumber >= count()) return false;
  const TiffPageCoding& page = directories_[pageNumber];
  const bool grey = page.photometric == 0 || page.photometric == 1;  // min-is-white, min-is-black
  const bool alpha = page.firstExtra == 1 || page.firstExtra == 2;  // associated, unassociated
  // The pair must be exactly two samples of 8 or 16 bits each, and sampleFormat must be 1.
  return grey && alpha && page.samplesPerPixel == 2 &&
         (page.bitsPerSample == 8 || page.bitsPerSample == 16) && page.sampleFormat == 1;
}

bool TiffDirectories::associatesAlpha(std::size_t pageNumber) const {
  // Only the first value of the extra-samples tag counts, and it must be 1.
  if (pageNumber >= count() || directories_[pageNumber].firstExtra != 1) return false;
  const TiffPageCoding& page = directories_[pageNumber];
  const bool rgba = page.photometric == 2 && page.samplesPerPixel == 4;
  return rgba || holdsGreyAndAlpha(pageNumber);
}

// Only pages that lack a samples-per-pixel declaration are touched. For example, such a page
// loaded at 8 bpp with a 3-entry transparency table gets an empty table.
void TiffDirectories::dropUndeclaredTransparency(FIBITMAP* page, std::size_t pageNumber) const {
  if (pageNumber >= count() || directories_[pageNumber].declaresSamplesPerPixel) return;
  if (FreeImage_GetBPP(page) == 8 && FreeImage_GetTransparencyCount(page) > 0) {
    FreeImage_SetTransparencyTable(page, nullptr, 0);
  }
}

}  // namespace imbrix
