#pragma once

#include <string>

#include "support/temp_dir.h"

namespace imbrix::test {

// What the tests of TARGA files other software writes compare in.tga with.

// ImageMagick's reading of `name`, written as a PNG for Pillow to compare;
// it keeps a bottom-up TARGA's rows as stored unless told to orient them.
void magickReading(const TempDir& dir, const std::string& name, const std::string& png);

// -c to PNG and -t with one cell as large as the image: both show `expected`.
void expectConvertedAndTiledAs(const TempDir& dir, const std::string& expected,
                               const std::string& cellWidth = "-w16",
                               const std::string& cellHeight = "-h8");

}  // namespace imbrix::test
