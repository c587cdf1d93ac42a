#pragma once

namespace imbrix {

// fail() ends the process without running destructors, so each failure path
// releases what it holds first, in the order its operation lays down:
// `release(page, file); fail("Failed to save ", name);`. Every holder of the
// tool is released this way, through its reset(): images (ImagePtr), the
// pages of a split (PageImage) and the file they come from (PageReader), and
// a file being given a page (PageJoiner), whose copy not yet in place is
// discarded.
// Releases the holders from left to right.
template <typename... Holders>
void release(Holders&... holders) {
  (holders.reset(), ...);
}

}  // namespace imbrix
