/*
 * Copies a source image's ICC profile onto an image made from it, only when the source has one and
 * the target has none.
 */
#include "image/colour_profile.h"

namespace imbrix {

void keepProfile(FIBITMAP* from, FIBITMAP* to) {
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(from);
  if (to == nullptr || profile->size == 0 || FreeImage_GetICCProfile(to)->size != 0) return;
  FreeImage_CreateICCProfile(to, profile->data, profile->size);
}

}  // namespace imbrix
