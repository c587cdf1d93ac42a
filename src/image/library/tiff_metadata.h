#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <optional>

#include "image/formats/byte_source.h"
#include "image/formats/splice.h"

namespace imbrix {

// Removes from the image's main-directory metadata the tags that belong in a
// TIFF's EXIF sub-directory. FreeImage 3.18 reads such a tag from a file's
// main directory and then crashes when its TIFF writer tries to store it
// there; the writer cannot store those tags correctly in any case.
void dropExifOnlyMainTags(FIBITMAP* image);

// FreeImage 3.18's TIFF reader leaves a page's Orientation field out of the
// image, and its writer stores 1 (rows top first, as shown) whatever the
// image says, so a camera's portrait photo would come out turned. The
// orientation of the TIFF the image was read from goes with the image, as
// its EXIF Orientation tag, and completes the TIFF it is written to.
void takeTiffOrientation(const ByteSource& tiff, FIBITMAP* image);

// The edit that gives the TIFF the image was just written to the image's
// orientation, when the image has one other than 1.
std::optional<ByteEdit> orientationEdit(FIBITMAP* image, const ByteSource& written);

// The orientation the image carries as its EXIF Orientation tag, when it
// carries one other than 1; and the tag set to `value`, for an image read
// from a file that says how it is to be shown.
std::optional<std::uint16_t> turnedOrientation(FIBITMAP* image);
void setOrientation(FIBITMAP* image, std::uint16_t value);

}  // namespace imbrix
