#pragma once

#include "image/formats/byte_source.h"
#include "image/formats/targa_header.h"
#include "image/ownership.h"

namespace imbrix {

// A grey TARGA of 16 bits a pixel: a grey level, then an alpha value, as
// Pillow writes grey images with alpha. FreeImage 3.18's reader refuses to
// decode them, though it reads their header alone (at the file's own 16
// bits, which the declared-size check weighs as it weighs every other TARGA).
bool holdsGreyWithAlpha(const TargaHeader& header);

// Such a file decoded by the tool itself into the 32-bit image every other
// reader shows (the grey level in blue, green and red), uncompressed or run
// length coded, in whichever corner its first pixel is. Null when the file
// is too short for its pixels.
ImagePtr decodeGreyWithAlpha(const ByteSource& file, const TargaHeader& header);

}  // namespace imbrix
