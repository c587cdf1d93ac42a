/*
 * Opens the library's multipage reader over a stream of the input, dropping that stream when the
 * library refuses it.
 */
#include "image/library/multipage.h"

namespace imbrix {

MultipageFile::MultipageFile(FREE_IMAGE_FORMAT format, const ByteSource& file)
    : stream_(std::make_unique<SourceStream>(file)) {
  handle_.reset(FreeImage_OpenMultiBitmapFromHandle(format, stream_->io(), stream_->handle(), 0));
  if (!handle_) stream_.reset();
}

}  // namespace imbrix
