#pragma once

#include <FreeImage.h>

namespace imbrix {

// What fail() prints, before the file's name, for a rewrite refused by
// wouldDropPages.
constexpr const char kDropsPages[] = "Cannot rewrite a file of several pages as one image: ";

// True when writing one image to `output` would replace `input`, a file that
// holds several pages (a multipage TIFF, an icon of several images) when read
// as `format`, and so lose every page but the one that was read. `output`
// names `input` when both lead to the same file, whatever the spelling and
// the links on the way.
bool wouldDropPages(FREE_IMAGE_FORMAT format, const char* input, const char* output);

}  // namespace imbrix
