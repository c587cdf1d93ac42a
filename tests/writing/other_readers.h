#pragma once

#include <string>

#include "support/temp_dir.h"

namespace imbrix::test {

// Every pixel of the file `name` in `dir` as RGBA hex after the image's size,
// as pillowPixels gives it (support/pillow.h), read by other software.

// As ImageMagick shows it turned the way the file says: ImageMagick 6 reads
// a TARGA's rows from the bottom whatever its origin bit says, and
// -auto-orient puts them right.
std::string imageMagickOrientedPixels(const TempDir& dir, const std::string& name);

std::string graphicsMagickPixels(const TempDir& dir, const std::string& name);

}  // namespace imbrix::test
