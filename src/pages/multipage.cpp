#include "pages/multipage.h"

namespace imbrix {

MultipagePtr openForReading(FREE_IMAGE_FORMAT format, const char* path) {
  return MultipagePtr(FreeImage_OpenMultiBitmap(format, path, FALSE, TRUE, FALSE));
}

MultipagePtr openForUpdate(FREE_IMAGE_FORMAT format, const char* path) {
  return MultipagePtr(FreeImage_OpenMultiBitmap(format, path, FALSE, FALSE, FALSE));
}

int countPages(FREE_IMAGE_FORMAT format, const char* path) {
  const MultipagePtr file = openForReading(format, path);
  return file ? FreeImage_GetPageCount(file.get()) : 0;
}

}  // namespace imbrix
