#include "image/library/tiff_metadata.h"

#include <string>
#include <vector>

namespace imbrix {

namespace {

// The tag numbers of the EXIF sub-directory (exposure, lens, flash, user
// comment and the like), as opposed to the TIFF tags of a main directory.
bool isExifOnlyTag(WORD tag) {
  return tag == 0x829A || tag == 0x829D || tag == 0x8822 || tag == 0x8824 ||
         (tag >= 0x8827 && tag <= 0x8828) || (tag >= 0x8830 && tag <= 0x8835) ||
         (tag >= 0x9000 && tag <= 0x9292) || (tag >= 0xA000 && tag <= 0xA435);
}

}  // namespace

void dropExifOnlyMainTags(FIBITMAP* image) {
  // The library's TIFF reader leaves an empty EXIF table on a page that
  // carries an ICC profile, and FreeImage_FindFirstMetadata hands back the
  // end of an empty table as its first tag: the table is searched only when
  // it holds one.
  if (FreeImage_GetMetadataCount(FIMD_EXIF_MAIN, image) == 0) return;
  std::vector<std::string> doomed;
  FITAG* tag = nullptr;
  FIMETADATA* search = FreeImage_FindFirstMetadata(FIMD_EXIF_MAIN, image, &tag);
  if (search == nullptr) return;
  do {
    if (isExifOnlyTag(FreeImage_GetTagID(tag))) doomed.emplace_back(FreeImage_GetTagKey(tag));
  } while (FreeImage_FindNextMetadata(search, &tag) != FALSE);
  FreeImage_FindCloseMetadata(search);
  for (const std::string& key : doomed) {
    FreeImage_SetMetadata(FIMD_EXIF_MAIN, image, key.c_str(), nullptr);
  }
}

}  // namespace imbrix
