#pragma once

#include <FreeImage.h>

#include <memory>

namespace imbrix {

struct ImageDeleter {
  void operator()(FIBITMAP* image) const { FreeImage_Unload(image); }
};

// The one owner of a FreeImage image.
using ImagePtr = std::unique_ptr<FIBITMAP, ImageDeleter>;

// fail() ends the process without running destructors, so each failure path
// releases what it holds first, in the order its operation lays down:
// `release(page, file); fail("Failed to save ", name);`. Every holder of the
// tool is released this way, through its reset(): images (ImagePtr), the
// pages of a split (PageImage) and the file they come from (PageReader), and
// a file being given a page (PageJoiner), whose copy not yet in place is
// discarded. The holders are released from left to right.
template <typename... Holders>
void release(Holders&... holders) {
  (holders.reset(), ...);
}

}  // namespace imbrix
