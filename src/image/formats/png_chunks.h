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

// The data of a PNG's eXIf chunk, found among the chunks before the first
// IDAT, where the format puts it: EXIF laid out as a TIFF is, from its byte
// order mark on. Nothing when the stream is no PNG, holds no such chunk
// there, or the data does not start as a TIFF does.
std::optional<ByteRange> pngExif(const ByteSource& png);

// The bytes of a PNG chunk of `type` (four letters) holding `data`: its
// length, type, data and CRC.
Bytes pngChunk(const char* type, const Bytes& data);

// Where a chunk may be put into a PNG stream ahead of all the writer's other
// chunks: after the signature and the header chunk, which every PNG starts
// with, its data always 13 bytes long.
constexpr std::uint64_t kPngAfterHeader = 8 + 4 + 4 + 13 + 4;

}  // namespace imbrix
