#pragma once

#include <FreeImage.h>

#include <string>

#include "support/temp_dir.h"

namespace imbrix::test {

// The images that the tests of TIFF layouts write in other software's
// layouts, and a look at what a run wrote.

// A 37 x 21 RGBA image of pseudo-random colours under clear, opaque and
// partial alpha (odd sizes, so that packed rows end inside a byte and tiles
// are cut), and its grey and colour-only forms.
void writeSources(const TempDir& dir);

// The depth of the image the library reads from the file, 0 when it reads none.
unsigned bppOf(const TempDir& dir, FREE_IMAGE_FORMAT format, const std::string& name);

}  // namespace imbrix::test
