#pragma once

#include <cstdint>
#include <optional>

#include "image/formats/byte_source.h"
#include "image/formats/splice.h"
#include "image/formats/tiff_directory.h"

namespace imbrix {

// The Orientation field of a TIFF's first directory (which way its rows and
// columns are meant to be shown, 1 to 8, as a camera sets it), when it holds
// one.
std::optional<std::uint16_t> tiffOrientation(const ByteSource& file);

// The edit that sets the Orientation field of a TIFF's first directory to
// `value`. Nothing when the directory holds no such field of one value.
std::optional<ByteEdit> tiffOrientationEdit(const ByteSource& file, std::uint16_t value);

// The least EXIF that says how an image is to be shown: laid out as a TIFF
// is, big-endian, its one directory holding the Orientation field alone.
Bytes exifOfOrientation(std::uint16_t value);

}  // namespace imbrix
