#include "pages/page_split.h"

#include <string>

#include "cli/messages.h"
#include "image/save.h"
#include "image/tiff_directories.h"
#include "pages/multipage.h"
#include "pages/page_name.h"

namespace imbrix {

void splitPages(FREE_IMAGE_FORMAT source, const char* multipageFile, const char* prefix,
                const char* suffix) {
  MultipagePtr file = openForReading(source, multipageFile);
  if (!file) fail("Failed to load multipage file ", multipageFile);

  const int pageCount = FreeImage_GetPageCount(file.get());
  const PageHeaders headers(source, multipageFile);
  const TiffDirectories directories(source, multipageFile);
  for (int pageNumber = 0; pageNumber < pageCount; ++pageNumber) {
    if (headers.tooLarge(pageNumber)) {
      file.reset();
      fail("Image too large: ", multipageFile);
    }
    LockedPage page(file.get(), pageNumber);
    if (!page) {
      file.reset();
      fail("Error locking page");
    }
    directories.dropUndeclaredTransparency(page.get(), static_cast<std::size_t>(pageNumber));
    const std::string name =
        buildPageName(prefix, pageNumber, FreeImage_GetWidth(page.get()),
                      FreeImage_GetHeight(page.get()), FreeImage_GetBPP(page.get()), suffix);
    // Written in the source format whatever the suffix says.
    if (!saveImage(source, page.get(), name.c_str())) {
      page.reset();
      file.reset();
      fail("Failed to save ", name);
    }
  }
}

}  // namespace imbrix
