#pragma once

#include <FreeImage.h>

#include <optional>

#include "image/formats/byte_source.h"

namespace imbrix {

// FreeImage 3.18's PNG reader passes over a PNG's eXIf chunk and its writer
// writes none, so a phone's portrait photo would come out turned. The chunk
// goes with the image read from the PNG, its Orientation as the image's own
// (tiff_metadata.h), so that a TIFF written from it says it too.

// Keeps the eXIf chunk of the PNG the image was read from, and the
// orientation it holds. A chunk larger than a camera's EXIF (which fits a
// JPEG segment, under 64 KiB) is left out, as one that does not start as
// EXIF does.
void takePngExif(const ByteSource& png, FIBITMAP* image);

// The eXIf chunk of a PNG written from `image`: the one the image was read
// with, as it stood; else one holding the image's orientation, when that is
// other than 1. Nothing otherwise.
std::optional<Bytes> exifChunkOf(FIBITMAP* image);

}  // namespace imbrix
