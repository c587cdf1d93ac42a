#pragma once

#include <optional>

#include "image/formats/byte_source.h"
#include "image/formats/splice.h"
#include "image/formats/targa_header.h"

namespace imbrix {

// The TARGA file as FreeImage 3.18's reader takes it, when that is not the
// file as it stands:
// - Colour-map entries of 8 bits (grey levels, as netpbm writes the map of a
//   grey image) and of 15 bits are not taken: the reader then keeps its own
//   grey ramp and shows the indexes as grey levels. The 8-bit entries are
//   given as 24-bit ones of the same grey; the 15-bit ones, which are 16-bit
//   ones whose top bit means nothing, as 16-bit ones.
// - When `decodesPixels`, run-length data whose last packet holds more
//   pixels than the image has left is cut at the image's last pixel: that
//   packet shortened, whatever follows it left out. The reader drops such a
//   packet whole, or writes it past the end of the image's pixels.
std::optional<Splice> targaTheReaderTakes(const ByteSource& file, const TargaHeader& header,
                                          bool decodesPixels);

}  // namespace imbrix
