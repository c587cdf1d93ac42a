#pragma once

#include "image/formats/byte_source.h"
#include "image/ownership.h"

namespace imbrix {

// FreeImage 3.18's icon reader ignores the AND mask of entries below 32 bits,
// and when asked to apply it (ICO_MAKEALPHA) inverts the colour of every
// masked pixel besides. Other readers, and Windows, show a masked pixel
// transparent in its own colour. So the image the library read of the icon's
// first entry, the one a single-image load reads, becomes a 32-bit image with
// alpha 0 where that entry's mask is set and 255 elsewhere, the colours as
// the library read them. An entry whose mask hides no pixel, or whose mask
// cannot be read, comes back as it was loaded. Null when no 32-bit copy can
// be made.
ImagePtr readMaskAsAlpha(const ByteSource& icon, ImagePtr image);

}  // namespace imbrix
