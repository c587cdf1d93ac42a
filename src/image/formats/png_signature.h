#pragma once

#include <cstdint>
#include <cstring>

namespace imbrix {

// The eight bytes every PNG stream starts with, in a file of its own or as
// an icon's entry.
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

inline bool startsWithPngSignature(const std::uint8_t* bytes) {
  return std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
}

}  // namespace imbrix
