#pragma once

#include <cstdint>
#include <optional>

#include "image/formats/byte_source.h"

namespace imbrix {

// The zlib stream of a PNG's ICC profile: the data of its iCCP chunk past
// the profile's name and compression method, found among the chunks before
// the first IDAT. Nothing when the stream is no PNG, holds no such chunk
// before its image data, or names a compression other than zlib's.
std::optional<ByteRange> compressedPngProfile(const ByteSource& png);

}  // namespace imbrix
