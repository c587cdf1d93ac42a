#pragma once

#include <FreeImage.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace imbrix::test {

// The images that the tests of TIFF layouts write in other software's
// layouts, and a look at what a run wrote.

// A 37 x 21 RGBA image of pseudo-random colours under clear, opaque and
// partial alpha (odd sizes, so that packed rows end inside a byte and tiles
// are cut), and its grey and colour-only forms.
void writeSources(const TempDir& dir);

// Other software that writes in.tif from the sources.
struct TiffMaker {
  const char* what;
  const char* make;  // a shell command
};

// Writes the sources, then in.tif from them with the shell command `make`,
// what it prints on standard error left out; gives in.tif's pixels as Pillow
// reads them.
std::string writeTiffFromSources(const TempDir& dir, const std::string& make);

// The same, for a file that ImageMagick must read as Pillow reads it.
std::string writeTiffBothReadAlike(const TempDir& dir, const std::string& make);

// Runs the tool in `dir`: it succeeds and prints nothing.
void expectQuietRun(const TempDir& dir, const std::vector<std::string>& arguments);

// Converts in.tif to out.png: a quiet run that succeeds, and an image of
// `bpp` bits whose pixels Pillow reads as `expected`.
void expectConvertedToPngAs(const TempDir& dir, const std::string& expected, unsigned bpp);

// The depth of the image the library reads from the file, 0 when it reads none.
unsigned bppOf(const TempDir& dir, FREE_IMAGE_FORMAT format, const std::string& name);

}  // namespace imbrix::test
