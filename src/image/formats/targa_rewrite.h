#pragma once

#include <optional>

#include "image/formats/byte_source.h"
#include "image/formats/splice.h"
#include "image/formats/targa_header.h"

namespace imbrix {

// The header, ID field and colour map of a TARGA file as FreeImage 3.18's
// reader takes them:
// - Colour-map entries of 8 bits (grey levels, as netpbm writes the map of a
//   grey image) and of 15 bits are not taken: the reader then keeps its own
//   grey ramp and shows the indexes as grey levels. The 8-bit entries are
//   given as 24-bit ones of the same grey; the 15-bit ones, which are 16-bit
//   ones whose top bit means nothing, as 16-bit ones.
// - A run-length file's image type is given as that of the same pixels
//   uncompressed, which follow decoded (targa_uncompressed.h): the reader's
//   run-length decoder sizes its buffer from the file's length and takes a
//   packet apart across that buffer's end, so that it decodes other packets
//   than the file holds and writes past the image's pixels.
// None when the file is shorter than they are.
std::optional<Splice> targaStartTheReaderTakes(const ByteSource& file, const TargaHeader& header);

// Whether the tool decodes the file's pixels for the reader: run-length
// data of the kinds the reader takes.
bool decodesTargaPackets(const TargaHeader& header);

}  // namespace imbrix
