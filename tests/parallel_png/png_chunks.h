#pragma once

#include <string>
#include <vector>

#include "support/bytes.h"

namespace imbrix::test {

// A PNG file taken apart: what a comparison of two writers' files looks at.
struct PngParts {
  // Every chunk but the image data, type and data, CRCs checked, in order;
  // "IDAT" stands once where the image data was.
  std::vector<std::string> chunks;
  Bytes imageData;  // the IDAT chunks' data joined: the zlib stream
  Bytes rows;       // that stream inflated: each row's filter byte and bytes
  size_t imageChunks = 0;
};

// Fails the test when `file` is no well-formed PNG or its image data does
// not inflate (a wrong Adler-32 included).
PngParts pngParts(const std::string& file);

}  // namespace imbrix::test
