#pragma once

#include "image/formats/tiff_directory.h"
#include "support/bytes.h"

namespace imbrix::test {

// The directory chain of a TIFF made byte by byte; fails the test when the
// reader finds none.
TiffChain chainOf(const Bytes& file);

}  // namespace imbrix::test
