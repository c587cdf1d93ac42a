#include "pages/multipage.h"

#include "image/admission.h"
#include "image/image_ptr.h"

namespace imbrix {

MultipagePtr openForReading(FREE_IMAGE_FORMAT format, const char* path) {
  if (!admitPages(format, path)) return nullptr;
  return MultipagePtr(FreeImage_OpenMultiBitmap(format, path, FALSE, TRUE, FALSE, 0));
}

bool libraryReadsFirstPage(FREE_IMAGE_FORMAT format, const char* path) {
  return ImagePtr(FreeImage_Load(format, path, FIF_LOAD_NOPIXELS)) != nullptr;
}

}  // namespace imbrix
