#include "image/library/tiff_metadata.h"

#include <cstdint>
#include <string>
#include <vector>

#include "image/formats/tiff_orientation.h"

namespace imbrix {

namespace {

// The tag numbers of the EXIF sub-directory (exposure, lens, flash, user
// comment and the like), as opposed to the TIFF tags of a main directory.
constexpr WORD kOrientationTag = 0x0112;
constexpr char kOrientationKey[] = "Orientation";
constexpr std::uint16_t kShownAsStored = 1;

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

void setOrientation(FIBITMAP* image, std::uint16_t value) {
  FITAG* tag = FreeImage_CreateTag();
  if (tag == nullptr) return;
  WORD stored = value;
  FreeImage_SetTagKey(tag, kOrientationKey);
  FreeImage_SetTagID(tag, kOrientationTag);
  FreeImage_SetTagType(tag, FIDT_SHORT);
  FreeImage_SetTagCount(tag, 1);
  FreeImage_SetTagLength(tag, sizeof stored);
  FreeImage_SetTagValue(tag, &stored);
  FreeImage_SetMetadata(FIMD_EXIF_MAIN, image, kOrientationKey, tag);
  FreeImage_DeleteTag(tag);
}

std::optional<std::uint16_t> turnedOrientation(FIBITMAP* image) {
  FITAG* tag = nullptr;
  if (FreeImage_GetMetadata(FIMD_EXIF_MAIN, image, kOrientationKey, &tag) == FALSE ||
      FreeImage_GetTagType(tag) != FIDT_SHORT || FreeImage_GetTagCount(tag) != 1) {
    return std::nullopt;
  }
  const auto orientation = *static_cast<const WORD*>(FreeImage_GetTagValue(tag));
  if (orientation == kShownAsStored) return std::nullopt;
  return orientation;
}

void takeTiffOrientation(const ByteSource& tiff, FIBITMAP* image) {
  if (image == nullptr) return;
  const std::optional<std::uint16_t> orientation = tiffOrientation(tiff);
  if (orientation && *orientation != kShownAsStored) setOrientation(image, *orientation);
}

std::optional<ByteEdit> orientationEdit(FIBITMAP* image, const ByteSource& written) {
  const std::optional<std::uint16_t> orientation = turnedOrientation(image);
  if (!orientation) return std::nullopt;
  return tiffOrientationEdit(written, *orientation);
}

}  // namespace imbrix
