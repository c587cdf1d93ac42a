#pragma once

#include <cstdint>

namespace imbrix {

// The most pixels an image may declare, or a grid may grow to, before the
// tool refuses it: 16384 x 16384, 1 GiB at 32 bits, while an operation may
// hold two or three images.
constexpr std::uint64_t kPixelBudget = 1ULL << 28;

inline bool exceedsPixelBudget(unsigned width, unsigned height) {
  return static_cast<std::uint64_t>(width) * height > kPixelBudget;
}

}  // namespace imbrix
