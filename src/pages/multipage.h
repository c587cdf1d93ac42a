#pragma once

#include <FreeImage.h>

#include <memory>
#include <vector>

#include "image/byte_source.h"
#include "image/declared_size.h"

namespace imbrix {

struct MultipageCloser {
  void operator()(FIMULTIBITMAP* file) const { FreeImage_CloseMultiBitmap(file, 0); }
};

// The one owner of an open multipage file. Failure paths end the process
// through fail(), which runs no destructors, so they close first
// (image/release.h).
using MultipagePtr = std::unique_ptr<FIMULTIBITMAP, MultipageCloser>;

// Opens an existing multipage file for reading only: no working file is
// created beside it and it is never written. Null when it cannot be read.
MultipagePtr openForReading(FREE_IMAGE_FORMAT format, const char* path);

// One page locked out of an open multipage file. The page belongs to the file:
// it is given back unchanged, never unloaded. The file must stay open for as
// long as the lock is held.
class LockedPage {
 public:
  LockedPage(FIMULTIBITMAP* file, int pageNumber)
      : file_(file), page_(FreeImage_LockPage(file, pageNumber)) {}
  ~LockedPage() { reset(); }
  LockedPage(const LockedPage&) = delete;
  LockedPage& operator=(const LockedPage&) = delete;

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

// True when the file passes the pre-load checks and the library's reader
// takes its first page, judged from the page's header: what opening it
// through the multipage interface checks, without the walk of every
// directory with which that open counts the pages.
bool libraryReadsFirstPage(FREE_IMAGE_FORMAT format, const char* path);

// What each page of a TIFF or icon declares, read in one pass of the file's
// directory, page by page up to the first that cannot be read: so that a
// page declaring a huge size is refused before the library decodes it.
// Empty for the formats that hold one image.
std::vector<DeclaredSize> declaredPageSizes(FREE_IMAGE_FORMAT format, const ByteSource& file);

}  // namespace imbrix
