/*
 * Encodes an image into a library memory stream. For TIFF, it drops EXIF-only main tags before
 * saving and afterwards overwrites the byte ranges that declareAlphaSample returns.
 */
#include "pages/encoded_page.h"

#include "image/formats/tiff_directory.h"
#include "image/library/tiff_metadata.h"

namespace imbrix {

EncodedPage::EncodedPage(FREE_IMAGE_FORMAT format, FIBITMAP* image, int flags)
    : memory_(FreeImage_OpenMemory()) {
  if (format == FIF_TIFF) dropExifOnlyMainTags(image);
  // The result is false also when the memory stream could not be opened.
  encoded_ = memory_ != nullptr && FreeImage_SaveToMemory(format, image, memory_, flags) != FALSE;
  if (encoded_ && format == FIF_TIFF) completeTiff();
}

// The fields the library's TIFF writer leaves out (tiff_directory.h).
void EncodedPage::completeTiff() {
  for (const ByteEdit& edit : declareAlphaSample(bytes())) {
    const auto size = static_cast<unsigned>(edit.bytes.size());
    // After one failed edit, encoded_ stays false and the later edits are skipped.
    encoded_ = encoded_ &&
               FreeImage_SeekMemory(memory_, static_cast<long>(edit.at), SEEK_SET) != FALSE &&
               FreeImage_WriteMemory(edit.bytes.data(), 1, size, memory_) == size;
  }
}

MemorySource EncodedPage::bytes() const {
  BYTE* data = nullptr;
  DWORD size = 0;
  // A page that failed to encode gives an empty source.
  if (!encoded_ || FreeImage_AcquireMemory(memory_, &data, &size) == FALSE) return {nullptr, 0};
  return {data, size};
}

}  // namespace imbrix
