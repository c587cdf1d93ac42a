#pragma once

#include <FreeImage.h>

#include <string>
#include <vector>

#include "support/bytes.h"

namespace imbrix::test {

// The fixture and the readings that the tests of TIFFs with alpha compare.

// Each pixel as red, green, blue and alpha, top row first.
using Rgba = std::vector<Bytes>;

// The 4 x 2 pixels of the common fixture: opaque, clear, half and nearly
// clear alpha under colour and grey.
void writeRgbaPng(const std::string& directory);

// The pixels of the file's page `page`.
Rgba pillowReads(const std::string& file, const std::string& directory, int page = 0);

// What the library reads, palette and transparency table looked up.
Rgba libraryReads(FIBITMAP* image);

}  // namespace imbrix::test
