/*
 * Opens multipage files through the library over a stream on the file's bytes, after the pre-load
 * checks.
 */
#include "pages/multipage.h"

#include "image/admission/admission.h"
#include "image/image_ptr.h"
#include "image/library/library_load.h"

namespace imbrix {

MultipageFile::MultipageFile(FREE_IMAGE_FORMAT format, const ByteSource& file)
    : stream_(std::make_unique<SourceStream>(file)) {
  handle_.reset(FreeImage_OpenMultiBitmapFromHandle(format, stream_->io(), stream_->handle(), 0));
  // When the open fails, the stream is dropped too, so a failed file holds nothing.
  if (!handle_) stream_.reset();
}

MultipageFile openForReading(FREE_IMAGE_FORMAT format, const InputFile& input) {
  // A refused file gives an empty MultipageFile, and the library never sees it.
  if (!admitPages(format, input)) return MultipageFile();
  return MultipageFile(format, input.bytes());
}

bool libraryReadsFirstPage(FREE_IMAGE_FORMAT format, const ByteSource& file) {
  return loadWithLibrary(format, file, FIF_LOAD_NOPIXELS) != nullptr;
}

}  // namespace imbrix
