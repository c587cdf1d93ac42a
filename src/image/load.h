#pragma once

#include "image/input_file.h"
#include "image/ownership.h"

namespace imbrix {

// What loadImage hands back: the image, or the message that fail() prints
// before the file's name when there is none.
struct LoadResult {
  ImagePtr image;
  const char* failure = nullptr;
};

// Loads a single image with the reader of `format` (flags 0), every check
// and the decode reading the input's one descriptor. Colour always arrives
// at 8 bits per channel: 16-bit-per-channel RGB and RGBA images are narrowed
// to 24 and 32 bits right here.
LoadResult loadImage(FREE_IMAGE_FORMAT format, const InputFile& input);

}  // namespace imbrix
