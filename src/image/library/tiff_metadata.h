#pragma once

#include <FreeImage.h>

namespace imbrix {

// Removes from the image's main-directory metadata the tags that belong in a
// TIFF's EXIF sub-directory. FreeImage 3.18 reads such a tag from a file's
// main directory and then crashes when its TIFF writer tries to store it
// there; the writer cannot store those tags correctly in any case.
void dropExifOnlyMainTags(FIBITMAP* image);

}  // namespace imbrix
