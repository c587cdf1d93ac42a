/*
 * Builds the splice that stands for a TARGA's bytes before its pixel data: the file up to its
 * colour map, then that map as it stands or with each 8-bit grey entry widened to three bytes. The
 * entry-size and image-type header bytes are overwritten where they change.
 */
#include "image/formats/targa_rewrite.h"

namespace imbrix {

namespace {

constexpr std::uint64_t kTargaImageTypeAt = 2;

bool isColourMapped(const TargaHeader& header) {
  // A map counts only when the pixel kind says so and the colour-map type is nonzero.
  return pixelKind(header) == kTargaColourMapped && header.colourMapType != 0;
}

// The colour map as 24-bit entries (blue, green, red) of the grey levels of
// its 8-bit ones.
std::optional<Bytes> greyEntriesAsColours(const ByteSource& file, const TargaHeader& header) {
  Bytes grey;
  if (!file.readInto(colourMapOffset(header), colourMapBytes(header), grey)) return std::nullopt;
  Bytes colours;
  colours.reserve(grey.size() * 3);
  // Each grey level becomes three equal bytes, so 256 one-byte entries grow to 768 bytes.
  for (const std::uint8_t level : grey) colours.insert(colours.end(), {level, level, level});
  return colours;
}

}  // namespace

bool decodesTargaPackets(const TargaHeader& header) {
  return isRunLength(header) && holdsKnownPixels(header);
}

std::optional<Splice> targaStartTheReaderTakes(const ByteSource& file, const TargaHeader& header) {
  // A file that ends before its pixel data gives nothing.
  if (pixelDataOffset(header) > file.size()) return std::nullopt;
  std::uint8_t entryBits = header.colourMapEntryBits;
  Splice start{sourceRange(0, colourMapOffset(header))};
  if (isColourMapped(header) && entryBits == 8) {
    std::optional<Bytes> colours = greyEntriesAsColours(file, header);
    if (!colours) return std::nullopt;
    start.push_back(ownBytes(std::move(*colours)));
    entryBits = 24;
  } else {
    if (isColourMapped(header) && entryBits == 15) entryBits = 16;
    start.push_back(sourceRange(colourMapOffset(header), colourMapBytes(header)));
  }
  // The entry-size byte is rewritten only on a change: 8 to 24, or 15 to 16.
  if (entryBits != header.colourMapEntryBits) {
    replaceSourceByte(start, kTargaEntryBitsAt, entryBits);
  }
  if (decodesTargaPackets(header)) {
    replaceSourceByte(start, kTargaImageTypeAt, static_cast<std::uint8_t>(pixelKind(header)));
  }
  return start;
}

}  // namespace imbrix
