/*
 * Copies the fields of a TARGA file's 18-byte header as stored, the multi-byte ones little-endian,
 * and checks none of their values.
 */
#include "image/formats/targa_header.h"

namespace imbrix {

std::optional<TargaHeader> readTargaHeader(const ByteSource& file) {
  std::uint8_t bytes[kTargaHeaderSize];
  if (!file.read(0, bytes, sizeof bytes)) return std::nullopt;
  TargaHeader header;
  header.idLength = bytes[0];
  header.colourMapType = bytes[1];
  header.imageType = bytes[2];
  // Bytes 3 and 4, the colour map's first entry index, are not kept.
  header.colourMapLength = littleEndian16(bytes + 5);
  header.colourMapEntryBits = bytes[kTargaEntryBitsAt];
  header.width = littleEndian16(bytes + 12);
  header.height = littleEndian16(bytes + 14);
  header.pixelBits = bytes[16];
  header.descriptor = bytes[17];
  return header;
}

}  // namespace imbrix
