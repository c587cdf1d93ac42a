#pragma once

#include <algorithm>
#include <limits>

namespace imbrix {

// Associated alpha taken out of a colour sample as Pillow does at 8 bits, in
// integers, at the sample's own precision.
template <typename Sample>
Sample unassociated(Sample colour, Sample alpha) {
  constexpr unsigned kMax = std::numeric_limits<Sample>::max();
  if (alpha == 0) return 0;
  return static_cast<Sample>(std::min(kMax, unsigned{colour} * kMax / alpha));
}

}  // namespace imbrix
