#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "image/formats/byte_source.h"
#include "image/formats/declared_size.h"
#include "image/formats/icon_directory.h"
#include "image/formats/tiff_directory.h"

namespace imbrix {

// The directory of a file of pages, read from its bytes in one pass: the
// icon directory or the TIFF directory chain, whichever the format has.
// Neither when it cannot be read at all.
struct PageDirectory {
  std::optional<IconDirectory> icon;
  std::optional<TiffChain> tiff;

  std::size_t pageCount() const;
  // True when the directory can be followed to its end, so that every page
  // the file holds is known.
  bool complete() const { return icon || (tiff && tiff->complete); }
};

PageDirectory readPageDirectory(FREE_IMAGE_FORMAT format, const ByteSource& file);

// What each page declares, page by page up to the first that cannot be
// read: so that a page declaring a huge size is refused before the library
// decodes it.
std::vector<DeclaredSize> declaredPageSizes(const ByteSource& file, const PageDirectory& directory);

}  // namespace imbrix
