#pragma once

#include <cstdint>
#include <optional>

#include "image/formats/byte_source.h"

namespace imbrix {

// FreeImage 3.18 as Debian builds it fails on an RLE8 bitmap once an
// end-of-line code has ended the last row, although nothing is left to
// decode, and ImageMagick ends every RLE8 bitmap so: an end-of-line code, then
// the end-of-bitmap code. Read as the end of the bitmap, that end-of-line
// code gives the pixels every other reader shows.
//
// The offset in the file of the second byte of the end-of-line code that
// ends the last row of an RLE8 bitmap; none when no such code comes before
// the end-of-bitmap code, or the file is no RLE8 bitmap. A delta code past
// the last row, which the reader refuses as well, is left as it is: no
// writer is known to make one.
std::optional<std::uint64_t> lastRowEndOfLine(const ByteSource& file);

// The second byte of the end-of-bitmap code.
constexpr std::uint8_t kRleEndOfBitmap = 1;

}  // namespace imbrix
