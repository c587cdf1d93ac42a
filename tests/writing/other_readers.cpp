/*
 * Gets a file's size and 8-bit RGBA pixels from ImageMagick or GraphicsMagick, handing
 * oraclePixels one command for the size and one for the raw pixels.
 */
#include "writing/other_readers.h"

#include <vector>

#include "support/pillow.h"

namespace imbrix::test {

// The "[0]" suffix limits both commands to the file's first image; -auto-orient turns the pixels
// as the file declares.
std::string imageMagickOrientedPixels(const TempDir& dir, const std::string& name) {
  return oraclePixels(dir, {"/usr/bin/identify", "-format", "(%w, %h)", name + "[0]"},
                      {"/usr/bin/convert", name + "[0]", "-auto-orient", "-depth", "8", "rgba:-"});
}

// Unlike the ImageMagick commands, the name is passed without a "[0]" frame suffix.
std::string graphicsMagickPixels(const TempDir& dir, const std::string& name) {
  return oraclePixels(dir, {"/usr/bin/gm", "identify", "-format", "(%w, %h)", name},
                      {"/usr/bin/gm", "convert", name, "-depth", "8", "rgba:-"});
}

}  // namespace imbrix::test
