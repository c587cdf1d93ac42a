#include "pages/multipage.h"

#include "image/admission.h"
#include "image/fault_guard.h"
#include "image/image_ptr.h"
#include "image/preflight.h"
#include "pages/icon_directory.h"
#include "image/tiff_directory.h"

namespace imbrix {

MultipagePtr openForReading(FREE_IMAGE_FORMAT format, const char* path) {
  noteFileInProgress(path);
  const InputFile input = inspectInput(path);
  if ((input.exists && !input.regular) || !passesPreflight(format, path)) return nullptr;
  return MultipagePtr(FreeImage_OpenMultiBitmap(format, path, FALSE, TRUE, FALSE, 0));
}

bool libraryReadsFirstPage(FREE_IMAGE_FORMAT format, const char* path) {
  noteFileInProgress(path);
  if (!inspectInput(path).regular || !passesPreflight(format, path)) return false;
  return ImagePtr(FreeImage_Load(format, path, FIF_LOAD_NOPIXELS)) != nullptr;
}

std::vector<DeclaredSize> declaredPageSizes(FREE_IMAGE_FORMAT format, const ByteSource& file) {
  std::vector<DeclaredSize> sizes;
  if (format == FIF_TIFF) {
    const std::optional<TiffChain> chain = readTiffChain(file);
    if (chain) sizes = declaredTiffSizes(file, *chain);
  } else if (format == FIF_ICO) {
    const std::optional<IconDirectory> directory = readIconDirectory(file);
    for (const IconEntry& entry : directory ? directory->entries : std::vector<IconEntry>{}) {
      const std::optional<DeclaredSize> size = declaredIconSize(file, entry);
      if (!size) break;
      sizes.push_back(*size);
    }
  }
  return sizes;
}

}  // namespace imbrix
