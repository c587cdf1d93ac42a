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

TiffDirectories::TiffDirectories(FREE_IMAGE_FORMAT format, const char* path, std::size_t upTo) {
  if (format != FIF_TIFF || upTo == 0) return;
  const FileSource file(path);
  *this = TiffDirectories(file, readTiffChain(file, upTo), upTo);
}

TiffDirectories::TiffDirectories(const ByteSource& file, const std::optional<TiffChain>& chain,
                                 std::size_t upTo) {
  if (!chain) return;
  for (const TiffPageCoding& coding : tiffPageCodings(file, *chain, upTo)) {
    directories_.push_back({coding.declaresSamplesPerPixel, isFaxCoding(coding.compression)});
  }
}

bool TiffDirectories::faxCoded(std::size_t pageNumber) const {
  return pageNumber < count() && directories_[pageNumber].faxCoded;
}

void TiffDirectories::dropUndeclaredTransparency(FIBITMAP* page, std::size_t pageNumber) const {
  if (pageNumber >= count() || directories_[pageNumber].declaresSamplesPerPixel) return;
  if (FreeImage_GetBPP(page) == 8 && FreeImage_GetTransparencyCount(page) > 0) {
    FreeImage_SetTransparencyTable(page, nullptr, 0);
  }
}

}  // namespace imbrix
