#include "image/formats/png_chunks.h"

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
  std::uint8_t start[kLongestProfileName + 2];
  const std::size_t looked = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof start));
  if (!png.read(at, start, looked)) return std::nullopt;
  const void* end = std::memchr(start, 0, looked);
  if (end == nullptr) return std::nullopt;
  const std::uint64_t nameEnd = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(end) - start);
  const std::uint64_t consumed = nameEnd + 2;
  if (nameEnd == 0 || consumed > looked || start[nameEnd + 1] != 0) return std::nullopt;
  return ByteRange{at + consumed, size - consumed};
}

}  // namespace

std::optional<ByteRange> compressedPngProfile(const ByteSource& png) {
  std::uint8_t signature[sizeof kPngSignature];
  if (!png.read(0, signature, sizeof signature) || !startsWithPngSignature(signature)) {
    return std::nullopt;
  }
  for (std::uint64_t at = sizeof kPngSignature;;) {
    std::uint8_t header[kChunkHeaderSize];
    if (!png.read(at, header, sizeof header)) return std::nullopt;
    const std::uint32_t length = bigEndian32(header);
    const std::uint64_t data = at + kChunkHeaderSize;
    if (!png.contains(data, std::uint64_t{length} + kChunkCrcSize)) return std::nullopt;
    if (std::memcmp(header + 4, "iCCP", 4) == 0) return profileAfterName(png, data, length);
    if (std::memcmp(header + 4, "IDAT", 4) == 0 || std::memcmp(header + 4, "IEND", 4) == 0) {
      return std::nullopt;
    }
    at = data + length + kChunkCrcSize;
  }
}

}  // namespace imbrix
