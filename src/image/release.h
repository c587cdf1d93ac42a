#pragma once

#include "image/files/replacement.h"

namespace imbrix {

// fail() ends the process without running destructors, so each failure path
// releases what it holds first, in the order its operation lays down:
// `release(page, file); fail("Failed to save ", name);`. Every holder of the
// tool is released this way: images (ImagePtr), multipage files
// (MultipageFile), locked pages (LockedPage) and a replacement not yet in
// place, which is discarded.
inline void releaseHeld(Replacement& replacement) { replacement.discard(); }

template <typename Holder>
void releaseHeld(Holder& holder) {
  holder.reset();
}

// Releases the holders from left to right.
template <typename... Holders>
void release(Holders&... holders) {
  (releaseHeld(holders), ...);
}

}  // namespace imbrix
