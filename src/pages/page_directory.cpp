/*
 * Reads a page file's directory once, then derives from it the page count and each page's declared
 * size. Icons are read entry by entry, while TIFF sizes come from declaredTiffSizes on the chain.
 */
#include "pages/page_directory.h"

namespace imbrix {

std::size_t PageDirectory::pageCount() const {
  // An icon directory takes precedence. With neither directory, the count is 0.
  if (icon) return icon->entries.size();
  return tiff ? tiff->directories.size() : 0;
}

PageDirectory readPageDirectory(FREE_IMAGE_FORMAT format, const ByteSource& file) {
  PageDirectory directory;
  if (format == FIF_ICO) directory.icon = readIconDirectory(file);
  if (format == FIF_TIFF) directory.tiff = readTiffChain(file);
  return directory;
}

std::vector<DeclaredSize> declaredPageSizes(const ByteSource& file,
                                            const PageDirectory& directory) {
  if (directory.tiff) return declaredTiffSizes(file, *directory.tiff);
  std::vector<DeclaredSize> sizes;
  if (!directory.icon) return sizes;
  for (const IconEntry& entry : directory.icon->entries) {
    const std::optional<DeclaredSize> size = declaredIconSize(file, entry);
    // The list stops at the first unreadable header, so a list shorter than pageCount() marks
    // where reading stopped.
    if (!size) break;
    sizes.push_back(*size);
  }
  return sizes;
}

}  // namespace imbrix
