#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace imbrix::test {

// Every pixel of each file in `dir` as Pillow reads it, as RGBA hex after the
// image's size: one line a file.
std::vector<std::string> pillowPixels(const TempDir& dir, const std::vector<std::string>& names);

}  // namespace imbrix::test
