#pragma once

namespace imbrix {

// The size a page's header declares, read from the container before the
// library decodes anything.
struct DeclaredSize {
  unsigned width = 0;
  unsigned height = 0;
  unsigned bitsPerPixel = 0;
};

}  // namespace imbrix
