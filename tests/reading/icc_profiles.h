#pragma once

#include <string>

#include "support/temp_dir.h"

namespace imbrix::test {

// The photos and the look at their profiles that the tests of images with
// an ICC profile share.

// Runs a Pillow script with `srgb` holding the bytes of an sRGB profile.
void runPillowWithProfile(const std::string& script, const std::string& directory);

// A 4 x 3 photo with an sRGB profile, as RGB in rgb.png and with alpha in
// rgba.png.
void writeProfiledPhotos(const std::string& directory);

// The length of the ICC profile Pillow finds in the file, 0 for none.
std::string profileLength(const TempDir& dir, const std::string& name);

}  // namespace imbrix::test
