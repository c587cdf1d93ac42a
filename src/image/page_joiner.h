#pragma once

#include <FreeImage.h>

#include <optional>

#include "image/admission/page_directory.h"
#include "image/files/replacement.h"
#include "image/formats/tiff_rewrite.h"
#include "image/input_file.h"
#include "image/save.h"

namespace imbrix {

// A file of pages given one page more, as an append gives it. Through its
// multipage interface the library would rewrite the whole file at the close,
// decoding and encoding every former page again, which loses what its
// readers do not keep and costs time in proportion to the file. So only the
// new page is added to the file's own bytes, as the page file stores it
// where it is a TIFF page that can be moved so, or as the library's writer
// encodes it: a TIFF grows in place by the page (in_place_append.h),
// an icon, whose directory at its start grows too, is written anew in a copy
// beside it, which replaces it only once complete and read back. `file` is
// the locked file the whole read-modify-write goes through. Failure paths
// release the joiner (image/ownership.h), which discards the copy.
class PageJoiner {
 public:
  // Admits the file and reads its directory; for an icon, makes the copy.
  PageJoiner(FREE_IMAGE_FORMAT format, const InputFile& file);

  // False when the file cannot take a page: it could not be admitted (the
  // library's report is printed for one that may not be read), its directory
  // cannot be followed, its first page cannot be read, or no copy could be
  // made.
  explicit operator bool() const { return joinable_; }

  // Makes the page to be joined of `page`, loaded from `pageFile`: for a
  // TIFF, the page file's first page as it is stored, as a split writes page
  // files, where it can be moved so (buildTiffAppendix); otherwise the
  // library's encoding of `page`. False when the writer refused it.
  bool encode(FIBITMAP* page, const InputFile& pageFile);

  // Joins the page made by encode() to the file, `pageFile` being the file
  // it was loaded from; true once the file holds it, read back with the
  // reader that judged the former file.
  bool join(const InputFile& pageFile);

  // Discards the copy and the encoding; for failure paths, which run no
  // destructors.
  void reset();

 private:
  bool joinToTiff();
  bool joinToIcon(const InputFile& pageFile);

  FREE_IMAGE_FORMAT format_;
  const InputFile& file_;
  PageDirectory former_;
  std::optional<Replacement> copy_;
  std::optional<EncodedPage> page_;
  std::optional<TiffAppendix> tiffPage_;  // what a TIFF gains for the page
  bool joinable_ = false;
};

}  // namespace imbrix
