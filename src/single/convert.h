#pragma once

#include <FreeImage.h>

namespace imbrix {

// -c: reads fromFile as `source`, brings it to 8, 24 or 32 bits per pixel and
// writes it to toFile as `target`. The two names may be the same file.
void convertImage(FREE_IMAGE_FORMAT source, FREE_IMAGE_FORMAT target, const char* fromFile,
                  const char* toFile);

}  // namespace imbrix
