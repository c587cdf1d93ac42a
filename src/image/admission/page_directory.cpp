/*
 * Fills only the directory part that the format has, and lists what an icon's entries declare. Any
 * format other than ICO and TIFF gets an empty directory with a count of zero.
 */
#include "image/admission/page_directory.h"

namespace imbrix {

PageDirectory readPageDirectory(FREE_IMAGE_FORMAT format, const ByteSource& file,
                                std::size_t upTo) {
  PageDirectory directory;
  if (format == FIF_ICO) {
    directory.icon = readIconDirectory(file);
    const std::optional<IconHeader> header = readIconHeader(file);
    // The header and the entries are read separately, so the count can be set even when the entry
    // list could not be read.
    if (header) directory.pageCount = header->count;
  }
  if (format == FIF_TIFF) {
    directory.tiff = readTiffChain(file, upTo);
    if (directory.tiff) directory.pageCount = directory.tiff->directories.size();
  }
  return directory;
}

std::vector<DeclaredSize> declaredIconSizes(const ByteSource& file,
                                            const PageDirectory& directory) {
  std::vector<DeclaredSize> sizes;
  if (!directory.icon) return sizes;
  for (const IconEntry& entry : directory.icon->entries) {
    const std::optional<DeclaredSize> size = declaredIconSize(file, entry);
    // Stops at the first unreadable entry, so sizes may be shorter than pageCount.
    if (!size) break;
    sizes.push_back(*size);
  }
  return sizes;
}

}  // namespace imbrix
