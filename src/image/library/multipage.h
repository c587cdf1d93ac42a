#pragma once

#include <FreeImage.h>

#include <memory>
#include <utility>

#include "image/formats/byte_source.h"
#include "image/library/source_stream.h"

namespace imbrix {

struct MultipageCloser {
  void operator()(FIMULTIBITMAP* file) const { FreeImage_CloseMultiBitmap(file, 0); }
};

using MultipagePtr = std::unique_ptr<FIMULTIBITMAP, MultipageCloser>;

// The one owner of a multipage file open for reading only, read by the
// library through the tool's stream over an input's bytes: no working file
// is created beside it and it is never written. The library keeps the
// stream's address, so the stream lives here, on the heap, and goes after
// the handle. Failure paths end the process through fail(), which runs no
// destructors, so they close first (image/ownership.h).
class MultipageFile {
 public:
  MultipageFile() = default;
  MultipageFile(FREE_IMAGE_FORMAT format, const ByteSource& file);

  FIMULTIBITMAP* get() const { return handle_.get(); }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset() {
    handle_.reset();
    stream_.reset();
  }

 private:
  std::unique_ptr<SourceStream> stream_;
  MultipagePtr handle_;  // declared last: closed first
};

// One page locked out of an open multipage file. The page belongs to the file:
// it is never unloaded, and it is given back marked unchanged, as the file is
// open for reading only.
// The file must stay open for as long as the lock is held.
class LockedPage {
 public:
  LockedPage(FIMULTIBITMAP* file, int pageNumber)
      : file_(file), page_(FreeImage_LockPage(file, pageNumber)) {}
  ~LockedPage() { reset(); }
  LockedPage(LockedPage&& other) noexcept
      : file_(other.file_), page_(std::exchange(other.page_, nullptr)) {}
  LockedPage& operator=(LockedPage&&) = delete;

  FIBITMAP* get() const { return page_; }
  explicit operator bool() const { return page_ != nullptr; }

  // Gives the page back now; for failure paths, which run no destructors.
  void reset() {
    if (page_ != nullptr) FreeImage_UnlockPage(file_, page_, FALSE);
    page_ = nullptr;
  }

 private:
  FIMULTIBITMAP* file_;
  FIBITMAP* page_;
};

}  // namespace imbrix
