#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "image/admission/page_directory.h"
#include "image/formats/declared_size.h"
#include "image/formats/splice.h"
#include "image/input_file.h"
#include "image/library/multipage.h"
#include "image/library/tiff_page_facts.h"
#include "image/ownership.h"

namespace imbrix {

// One page as the tool reads it, held until its file is written: a page the
// open file lends (an icon's), or a TIFF page read as a file of its own,
// and the image it was read anew as where the library's could not be mended.
// Failure paths end the process through fail(), which runs no destructors,
// so they release it first (image/ownership.h), before the file it came from.
class PageImage {
 public:
  // The image to name the page file from and to write.
  FIBITMAP* get() const;
  explicit operator bool() const { return get() != nullptr; }
  void reset();

 private:
  friend class PageReader;

  std::optional<LockedPage> lent_;
  ImagePtr read_;
  ImagePtr mended_;
  // A TIFF page: the file as a TIFF of that page alone.
  std::optional<SplicedSource> alone_;
};

// A file of pages opened for reading and read page by page, as a split
// reads it: through the library's multipage reader, which counts the pages,
// and the file's own directory, which says what each page declares and
// where its bytes lie. The file is admitted first (admitPages) and never
// written. Failure paths close it through release() (image/ownership.h).
class PageReader {
 public:
  PageReader(FREE_IMAGE_FORMAT format, const InputFile& input);

  // False when the file could not be admitted or the library cannot open it.
  explicit operator bool() const { return static_cast<bool>(file_); }
  // The library's count, which decides how many pages a split writes.
  int libraryPageCount() const { return FreeImage_GetPageCount(file_.get()); }
  // False for an icon whose directory cannot be followed or lists another
  // number of images than `pageCount`: its page files are written from the
  // entries' own bytes. False too for a TIFF whose chain holds pages where
  // the library finds none: it could not open the file.
  bool directoryAgreesWith(int pageCount) const;

  // What fail() prints before the file's name when the page declares a size
  // that cannot be trusted; none when it can, or when its directory does not
  // say. Judged before the page is decoded.
  const char* sizeRefusal(int pageNumber) const;

  // The page as the tool reads it, mended as a single image is (tiff_page_mend.h);
  // empty when it cannot be read, the library or libtiff having said why.
  PageImage readPage(int pageNumber);

  // Writes the page's file at `name`, from the page's own bytes where they
  // can be moved as they are, so that a page is never decoded and encoded
  // again on its way out and every reader reads it as before.
  bool savePage(const PageImage& page, int pageNumber, const char* name) const;

  // Closes the file; for failure paths, which run no destructors.
  void reset() { file_.reset(); }

 private:
  // What the page's directory declares; nothing where it does not say.
  std::optional<DeclaredSize> declaredSize(std::size_t index) const;

  FREE_IMAGE_FORMAT format_;
  const InputFile& input_;
  MultipageFile file_;
  PageDirectory directory_;
  std::vector<DeclaredSize> iconSizes_;
  TiffPageFacts facts_;  // of every page of a TIFF, each directory read once
};

}  // namespace imbrix
