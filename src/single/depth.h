#pragma once

#include "image/ownership.h"

namespace imbrix {

// Brings a freshly loaded image to 8, 24 or 32 bits per pixel and hands back
// the handle to go on with: the same one when its depth already was one of
// those, else the converted copy (the original released). An image no
// conversion can bring there is released and the run ends through fail().
ImagePtr normalizeDepth(ImagePtr image);

}  // namespace imbrix
