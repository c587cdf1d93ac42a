#pragma once

#include <string>

#include "support/byte_writer.h"

namespace imbrix::test {

// TARGA headers laid out byte by byte, as other software and damaged files
// hold them. Header-only and free of FreeImage: the fuzz seed maker builds
// the hostile files with it too.

// The fields of the header that the fixtures set; the colour map's first
// entry and the image's origin are 0.
struct TargaFields {
  unsigned idLength = 0;
  unsigned type = 0;  // 1, 2 or 3 uncompressed, 9, 10 or 11 run-length
  unsigned mapLength = 0, mapEntryBits = 0;
  unsigned width = 0, height = 0, bits = 0;
  unsigned descriptor = 0;  // alpha bits and row order
};

// The 18 bytes of the header; a colour map is declared where it has entries.
inline std::string targaFileHeader(const TargaFields& fields) {
  return ByteWriter()
      .bytes({fields.idLength, fields.mapLength > 0 ? 1u : 0u, fields.type})
      .le16(0)
      .le16(fields.mapLength)
      .bytes({fields.mapEntryBits})
      .le16(0)
      .le16(0)
      .le16(fields.width)
      .le16(fields.height)
      .bytes({fields.bits, fields.descriptor})
      .str();
}

}  // namespace imbrix::test
