#include "image/formats/targa_rewrite.h"

#include "image/formats/targa_rle.h"

namespace imbrix {

namespace {

bool isColourMapped(const TargaHeader& header) {
  return pixelKind(header) == kTargaColourMapped && header.colourMapType != 0;
}

// The colour map as 24-bit entries (blue, green, red) of the grey levels of
// its 8-bit ones.
std::optional<Bytes> greyEntriesAsColours(const ByteSource& file, const TargaHeader& header) {
  Bytes grey;
  if (!file.readInto(colourMapOffset(header), colourMapBytes(header), grey)) return std::nullopt;
  Bytes colours;
  colours.reserve(grey.size() * 3);
  for (const std::uint8_t level : grey) colours.insert(colours.end(), {level, level, level});
  return colours;
}

// The last packet shortened to the pixels the image has left for it.
struct ShortenedPacket {
  std::uint64_t offset;
  std::uint8_t count;
  std::uint64_t pixelBytes;  // that follow the count byte
};

// None when the run-length data ends at the image's last pixel, or before it.
std::optional<ShortenedPacket> lastPacketShortened(const ByteSource& file,
                                                   const TargaHeader& header) {
  TargaPackets packets(file, header);
  std::optional<TargaPacket> last;
  while (const std::optional<TargaPacket> packet = packets.next()) last = packet;
  if (!packets.covered() || !last || packets.pixelsTaken(*last) == last->pixels) {
    return std::nullopt;
  }
  const unsigned taken = packets.pixelsTaken(*last);
  const auto count = static_cast<std::uint8_t>((last->run ? kTargaRunPacket : 0u) | (taken - 1u));
  return ShortenedPacket{last->offset, count, packets.bytesTaken(*last)};
}

}  // namespace

std::optional<Splice> targaTheReaderTakes(const ByteSource& file, const TargaHeader& header,
                                          bool decodesPixels) {
  const std::uint64_t pixelsAt = pixelDataOffset(header);
  if (pixelsAt > file.size()) return std::nullopt;
  std::uint8_t entryBits = header.colourMapEntryBits;
  Splice targa{sourceRange(0, colourMapOffset(header))};
  if (isColourMapped(header) && entryBits == 8) {
    std::optional<Bytes> colours = greyEntriesAsColours(file, header);
    if (!colours) return std::nullopt;
    targa.push_back(ownBytes(std::move(*colours)));
    entryBits = 24;
  } else {
    if (isColourMapped(header) && entryBits == 15) entryBits = 16;
    targa.push_back(sourceRange(colourMapOffset(header), colourMapBytes(header)));
  }
  const std::optional<ShortenedPacket> shortened =
      decodesPixels && isRunLength(header) ? lastPacketShortened(file, header) : std::nullopt;
  if (shortened) {
    targa.push_back(sourceRange(pixelsAt, shortened->offset - pixelsAt));
    targa.push_back(ownBytes({shortened->count}));
    targa.push_back(sourceRange(shortened->offset + 1, shortened->pixelBytes));
  } else if (entryBits != header.colourMapEntryBits) {
    targa.push_back(sourceRange(pixelsAt, file.size() - pixelsAt));
  } else {
    return std::nullopt;
  }
  if (entryBits != header.colourMapEntryBits) {
    replaceSourceByte(targa, kTargaEntryBitsAt, entryBits);
  }
  return targa;
}

}  // namespace imbrix
