#pragma once

#include <cstdint>
#include <optional>

#include "image/formats/byte_source.h"

namespace imbrix {

// The footer that ends a TARGA 2.0 file (its last 26 bytes: the offsets of
// the extension and developer areas, then a signature), and what the
// extension area says of the postage stamp, the image's thumbnail: its
// offset, then a byte of width and one of height, then its pixels,
// uncompressed at the image's depth. An offset of 0 means none.
constexpr std::uint64_t kTargaFooterSize = 26;
constexpr std::uint64_t kTargaExtensionAreaSize = 495;
constexpr std::uint64_t kTargaStampSizeBytes = 2;

// The extension area's offset; none when the file does not end in the
// footer's signature.
std::optional<std::uint32_t> readTargaExtensionOffset(const ByteSource& file);

// The postage stamp's offset, from the extension area at `extensionOffset`;
// none when that area is not inside the file.
std::optional<std::uint32_t> readTargaStampOffset(const ByteSource& file,
                                                  std::uint32_t extensionOffset);

}  // namespace imbrix
