#pragma once

#include <cstdint>
#include <optional>

#include "image/formats/byte_source.h"

namespace imbrix {

// The fields of a TARGA file's 18-byte header, as stored.
struct TargaHeader {
  std::uint8_t idLength;
  std::uint8_t colourMapType;  // 0: no colour map follows the ID field
  std::uint8_t imageType;
  std::uint16_t colourMapLength;  // entries
  std::uint8_t colourMapEntryBits;
  std::uint16_t width;
  std::uint16_t height;
  std::uint8_t pixelBits;
  std::uint8_t descriptor;  // alpha bits, and the corner the first pixel is at
};

constexpr std::uint64_t kTargaHeaderSize = 18;
constexpr std::uint64_t kTargaEntryBitsAt = 7;

// Image types: colour-mapped, true-colour and grey, each also run-length coded.
constexpr std::uint8_t kTargaColourMapped = 1;
constexpr std::uint8_t kTargaGrey = 3;
constexpr std::uint8_t kTargaRunLength = 8;

// Nothing when the file is shorter than a header.
std::optional<TargaHeader> readTargaHeader(const ByteSource& file);

inline std::uint64_t targaBytesPer(unsigned bits) { return (bits + 7u) / 8u; }

inline bool isRunLength(const TargaHeader& header) {
  return (header.imageType & kTargaRunLength) != 0;
}

// Colour-mapped, true-colour or grey, whether run-length coded or not.
inline unsigned pixelKind(const TargaHeader& header) {
  return header.imageType & ~unsigned{kTargaRunLength};
}

// Whether the pixels are one of the kinds above, the only ones the reader takes.
inline bool holdsKnownPixels(const TargaHeader& header) {
  return pixelKind(header) >= kTargaColourMapped && pixelKind(header) <= kTargaGrey;
}

inline std::uint64_t colourMapOffset(const TargaHeader& header) {
  return kTargaHeaderSize + header.idLength;
}

inline std::uint64_t colourMapBytes(const TargaHeader& header) {
  if (header.colourMapType == 0) return 0;
  return std::uint64_t{header.colourMapLength} * targaBytesPer(header.colourMapEntryBits);
}

inline std::uint64_t pixelDataOffset(const TargaHeader& header) {
  return colourMapOffset(header) + colourMapBytes(header);
}

inline std::uint64_t pixelCount(const TargaHeader& header) {
  return std::uint64_t{header.width} * header.height;
}

}  // namespace imbrix
