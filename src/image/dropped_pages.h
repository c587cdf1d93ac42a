#pragma once

#include <FreeImage.h>

#include "image/input_file.h"

namespace imbrix {

// What fail() prints, before the file's name, for a rewrite refused by
// wouldDropPages.
constexpr const char kDropsPages[] = "Cannot rewrite a file of several pages as one image: ";

// True when writing one image to `output` would replace `input`, a file that
// holds several pages (a multipage TIFF, an icon of several images) when read
// as `format`, and so lose every page but the one that was read. `output`
// names `input` when it leads to the file that was opened as the input,
// whatever the spelling and the links on the way.
bool wouldDropPages(FREE_IMAGE_FORMAT format, const InputFile& input, const char* output);

}  // namespace imbrix
