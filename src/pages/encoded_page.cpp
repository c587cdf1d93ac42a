#include "pages/encoded_page.h"

#include "image/tiff_metadata.h"

namespace imbrix {

EncodedPage::EncodedPage(FREE_IMAGE_FORMAT format, FIBITMAP* image, int flags)
    : memory_(FreeImage_OpenMemory()) {
  if (format == FIF_TIFF) dropExifOnlyMainTags(image);
  encoded_ = memory_ != nullptr && FreeImage_SaveToMemory(format, image, memory_, flags) != FALSE;
}

MemorySource EncodedPage::bytes() const {
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!encoded_ || FreeImage_AcquireMemory(memory_, &data, &size) == FALSE) return {nullptr, 0};
  return {data, size};
}

}  // namespace imbrix
