#include "pages/page_append.h"

#include "cli/fault_guard.h"
#include "cli/messages.h"
#include "image/load.h"
#include "pages/multipage.h"

namespace imbrix {

namespace {

// The library takes these formats for update too, but writes a second encoded
// image after the first one's end and reports success: the file is damaged.
bool holdsOnePageOnly(FREE_IMAGE_FORMAT format) {
  return format == FIF_PNG || format == FIF_TARGA || format == FIF_BMP;
}

}  // namespace

void appendPage(FREE_IMAGE_FORMAT source, const char* multipageFile, const char* singlePageFile) {
  if (holdsOnePageOnly(source)) fail("Format cannot hold several pages: ", multipageFile);

  MultipagePtr file = openForUpdate(source, multipageFile);
  if (!file) fail("Failed to load multipage file ", multipageFile);
  noteLibraryWorkingFiles(multipageFile);
  const int pagesBefore = FreeImage_GetPageCount(file.get());
  // The close decodes every former page again to rewrite the file.
  if (PageHeaders(source, multipageFile).anyTooLarge(pagesBefore)) {
    file.reset();
    fail("Image too large: ", multipageFile);
  }

  LoadResult loaded = loadImage(source, singlePageFile);
  if (!loaded.image) {
    file.reset();
    fail(loaded.failure, singlePageFile);
  }
  // The library keeps a copy of its own, so the image can go at once.
  FreeImage_AppendPage(file.get(), loaded.image.get());
  loaded.image.reset();

  // Neither the append nor the close reports a page the writer refused (the
  // file is then left as it was), so the file itself is asked afterwards.
  FreeImage_CloseMultiBitmap(file.release(), 0);
  if (countPages(source, multipageFile) != pagesBefore + 1) fail("Failed to save ", multipageFile);
}

}  // namespace imbrix
