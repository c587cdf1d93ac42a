#pragma once

#include <FreeImage.h>

#include "image/formats/byte_source.h"

namespace imbrix {

// Cheap structural checks, made before the library reads a file, for the
// damaged files on which FreeImage 3.18's readers are known to overrun the
// heap, to hand back pixels they never wrote, or to allocate gigabytes that
// no image header announces. True when the library may be given the file; a
// file that fails is damaged and would not have loaded correctly anyway.
bool passesPreflight(FREE_IMAGE_FORMAT format, const ByteSource& file);

}  // namespace imbrix
