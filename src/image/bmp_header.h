#pragma once

#include <optional>

#include "image/splice.h"

namespace imbrix {

// FreeImage 3.18 as Debian builds it reads a bitmap only when its info header
// is the 40-byte BITMAPINFOHEADER; it refuses the 52- and 56-byte headers and
// the V4 (108-byte) and V5 (124-byte) ones that most software writes today.
// This gives such a file as the same bitmap with a 40-byte header: the masks
// of a bitfields image, which the longer headers keep inside, follow the
// header as the reader expects them there, the file header's offsets move
// with the bytes, and the palette and pixels stay as they are.
//
// Nothing is given (the file is read as it stands) when the file is not a
// bitmap with one of those headers, or when its pixels are said to start
// inside its header.
std::optional<Splice> withBasicInfoHeader(const ByteSource& file);

}  // namespace imbrix
