#pragma once

#include <FreeImage.h>

#include <memory>

namespace imbrix {

struct ImageDeleter {
  void operator()(FIBITMAP* image) const { FreeImage_Unload(image); }
};

// The one owner of a FreeImage image. Failure paths end the process through
// fail(), which runs no destructors, so they release first (image/release.h).
using ImagePtr = std::unique_ptr<FIBITMAP, ImageDeleter>;

}  // namespace imbrix
