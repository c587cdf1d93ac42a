#include "pages/multipage.h"

#include "image/admission.h"
#include "image/fault_guard.h"
#include "image/preflight.h"

namespace imbrix {

namespace {

MultipagePtr open(FREE_IMAGE_FORMAT format, const char* path, BOOL readOnly, int pageFlags) {
  noteFileInProgress(path);
  const InputFile input = inspectInput(path);
  if ((input.exists && !input.regular) || !passesPreflight(format, path)) return nullptr;
  return MultipagePtr(FreeImage_OpenMultiBitmap(format, path, FALSE, readOnly, FALSE, pageFlags));
}

}  // namespace

MultipagePtr openForReading(FREE_IMAGE_FORMAT format, const char* path) {
  return open(format, path, TRUE, 0);
}

MultipagePtr openForUpdate(FREE_IMAGE_FORMAT format, const char* path) {
  return open(format, path, FALSE, 0);
}

int countPages(FREE_IMAGE_FORMAT format, const char* path) {
  const MultipagePtr file = openForReading(format, path);
  return file ? FreeImage_GetPageCount(file.get()) : 0;
}

PageHeaders::PageHeaders(FREE_IMAGE_FORMAT format, const char* path)
    : headers_(open(format, path, TRUE, FIF_LOAD_NOPIXELS)),
      format_(format),
      fileSize_(inspectInput(path).size) {}

bool PageHeaders::tooLarge(int pageNumber) const {
  if (!headers_) return false;
  const LockedPage header(headers_.get(), pageNumber);
  return header && declaresTooMuch(format_, FreeImage_GetWidth(header.get()),
                                   FreeImage_GetHeight(header.get()),
                                   FreeImage_GetBPP(header.get()), fileSize_);
}

bool PageHeaders::anyTooLarge(int pageCount) const {
  for (int pageNumber = 0; pageNumber < pageCount; ++pageNumber) {
    if (tooLarge(pageNumber)) return true;
  }
  return false;
}

}  // namespace imbrix
