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
  // The pages the file's own directory lists: the image count of an icon's
  // header, which is the count the library reports, or the directories of a
  // TIFF's chain as far as it was followed. The one count of a file's pages
  // that the tool takes from the file itself.
  std::size_t pageCount = 0;

  // True when the directory can be followed to its end, so that every page
  // the file holds is known.
  bool complete() const { return icon || (tiff && tiff->complete); }
};

constexpr std::size_t kEveryPage = static_cast<std::size_t>(-1);

// Reads the directory of a file of `format`, following a TIFF's chain for at
// most `upTo` directories: a check that asks only whether there are several
// pages reads two, however long the chain.
PageDirectory readPageDirectory(FREE_IMAGE_FORMAT format, const ByteSource& file,
                                std::size_t upTo = kEveryPage);

// What each entry of an icon declares, entry by entry up to the first that
// cannot be read: so that a page declaring a huge size is refused before
// the library decodes it. A TIFF's pages declare theirs in their coding
// (tiff_directory.h), read with the rest of each directory.
std::vector<DeclaredSize> declaredIconSizes(const ByteSource& file, const PageDirectory& directory);

}  // namespace imbrix
