#pragma once

namespace imbrix {

// The most pixels an image may declare, or a grid may grow to, before the
// tool refuses it: 16384 x 16384, 1 GiB at 32 bits, while an operation may
// hold two or three images.
constexpr unsigned long long kPixelBudget = 1ULL << 28;

inline bool exceedsPixelBudget(unsigned width, unsigned height) {
  return static_cast<unsigned long long>(width) * height > kPixelBudget;
}

}  // namespace imbrix
