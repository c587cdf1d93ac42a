/*
 * Finds chunks in a PNG stream and builds new ones. chunkBeforeImage walks the chunks from past
 * the signature, checks that each one's data and CRC lie inside the stream, and gives nothing at
 * the first IDAT or IEND. The profile and EXIF readers find their chunk that way, then check how
 * its data starts.
 */
#include "image/formats/png_chunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "image/formats/png_signature.h"

namespace imbrix {

namespace {

constexpr std::uint64_t kChunkHeaderSize = 8;  // length and type
constexpr std::uint64_t kChunkCrcSize = 4;
constexpr std::uint64_t kLongestProfileName = 79;

// The profile's name, its terminating zero and the compression method byte
// at the start of an iCCP chunk's data of `size` bytes at `at`.
std::optional<ByteRange> profileAfterName(const ByteSource& png, std::uint64_t at,
                                          std::uint64_t size) {
  // Room for the longest name the format allows, its zero and the method byte, 81 bytes, or fewer
  // when the chunk is shorter.
  std::uint8_t start[kLongestProfileName + 2];
  const std::size_t looked = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof start));
  if (!png.read(at, start, looked)) return std::nullopt;
  const void* end = std::memchr(start, 0, looked);
  if (end == nullptr) return std::nullopt;
  const std::uint64_t nameEnd = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(end) - start);
  // Name, terminating zero and method byte: a name of 4 letters puts the zlib stream 6 bytes into
  // the data.
  const std::uint64_t consumed = nameEnd + 2;
  // Nothing for an empty name, a method byte past the bytes read, or a method other than 0.
  if (nameEnd == 0 || consumed > looked || start[nameEnd + 1] != 0) return std::nullopt;
  return ByteRange{at + consumed, size - consumed};
}

// The data of the first chunk of `type` before the image data.
std::optional<ByteRange> chunkBeforeImage(const ByteSource& png, const char* type) {
  std::uint8_t signature[sizeof kPngSignature];
  if (!png.read(0, signature, sizeof signature) || !startsWithPngSignature(signature)) {
    return std::nullopt;
  }
  for (std::uint64_t at = sizeof kPngSignature;;) {
    std::uint8_t header[kChunkHeaderSize];
    if (!png.read(at, header, sizeof header)) return std::nullopt;
    const std::uint32_t length = bigEndian32(header);
    const std::uint64_t data = at + kChunkHeaderSize;
    // The length is widened before the CRC's size is added, so a length near 2^32 cannot wrap.
    if (!png.contains(data, std::uint64_t{length} + kChunkCrcSize)) return std::nullopt;
    if (std::memcmp(header + 4, type, 4) == 0) return ByteRange{data, length};
    if (std::memcmp(header + 4, "IDAT", 4) == 0 || std::memcmp(header + 4, "IEND", 4) == 0) {
      return std::nullopt;
    }
    // The next chunk starts after this one's data and CRC: a 13-byte IHDR at 8 leads to 8 + 8 + 13
    // + 4 = 33.
    at = data + length + kChunkCrcSize;
  }
}

}  // namespace

std::optional<ByteRange> compressedPngProfile(const ByteSource& png) {
  const std::optional<ByteRange> chunk = chunkBeforeImage(png, "iCCP");
  if (!chunk) return std::nullopt;
  return profileAfterName(png, chunk->at, chunk->size);
}

std::optional<ByteRange> pngExif(const ByteSource& png) {
  const std::optional<ByteRange> chunk = chunkBeforeImage(png, "eXIf");
  std::uint8_t order[4];
  if (!chunk || chunk->size < sizeof order || !png.read(chunk->at, order, sizeof order)) {
    return std::nullopt;
  }
  static constexpr std::uint8_t kLittle[] = {'I', 'I', 42, 0};
  static constexpr std::uint8_t kBig[] = {'M', 'M', 0, 42};
  // Only the two TIFF byte order marks, each with 42 in its own byte order, are taken.
  if (std::memcmp(order, kLittle, 4) != 0 && std::memcmp(order, kBig, 4) != 0) return std::nullopt;
  return chunk;
}

Bytes pngChunk(const char* type, const Bytes& data) {
  Bytes chunk;
  const auto length = static_cast<std::uint32_t>(data.size());
  // The length is written big-endian, as PNG stores it.
  for (const int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<std::uint8_t>(length >> shift));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  // The CRC covers the type and the data.
  const uLong crc = crc32(crc32(0, nullptr, 0), &chunk[4], static_cast<uInt>(chunk.size() - 4));
  for (const int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
  return chunk;
}

}  // namespace imbrix
