#pragma once

#include <FreeImage.h>

#include "image/formats/byte_source.h"

namespace imbrix {

// FreeImage 3.18's PNG reader asks libpng for the iCCP chunk before it has
// made the image the profile would go to, and its bitmap reader never looks
// at a V5 header's profile: both images arrive without the ICC profile their
// file embeds. These give the image the profile of the file it was read from
// when it has none; a profile that cannot be read is left out.

// A PNG's iCCP chunk, inflated to at most the size libpng itself allows a
// chunk it reads.
void takePngProfile(const ByteSource& png, FIBITMAP* image);

// The profile a V5 header embeds.
void takeBitmapProfile(const ByteSource& bitmap, FIBITMAP* image);

}  // namespace imbrix
