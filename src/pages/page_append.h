#pragma once

#include <FreeImage.h>

namespace imbrix {

// -a: appends the image of singlePageFile as the last page of multipageFile.
void appendPage(FREE_IMAGE_FORMAT source, const char* multipageFile, const char* singlePageFile);

}  // namespace imbrix
