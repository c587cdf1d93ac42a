/*
 * Splits a multipage file into one saved file per page. Each page is checked against its declared
 * size, then read, named from its decoded width, height and depth, and saved. Every failure
 * releases what is still held before fail(), which runs no destructors, ends the run.
 */
#include "pages/page_split.h"

#include <string>

#include "cli/messages.h"
#include "image/input_file.h"
#include "image/ownership.h"
#include "image/page_reader.h"
#include "image/sandbox_entry.h"
#include "pages/page_name.h"

namespace imbrix {

namespace {

// A page file is named from the image the tool reads the page as.
std::string pageName(const char* prefix, int pageNumber, FIBITMAP* image, const char* suffix) {
  return buildPageName(prefix, pageNumber, FreeImage_GetWidth(image), FreeImage_GetHeight(image),
                       FreeImage_GetBPP(image), suffix);
}

}  // namespace

void splitPages(FREE_IMAGE_FORMAT source, const char* multipageFile, const char* prefix,
                const char* suffix) {
  const InputFile input(multipageFile);
  enterSandbox();
  PageReader file(source, input);
  if (!file) fail("Failed to load multipage file ", multipageFile);
  const int pageCount = file.libraryPageCount();
  // When the library's count differs from the file's own directory, the run stops before any page
  // is written.
  if (!file.directoryAgreesWith(pageCount)) {
    release(file);
    fail("Failed to load multipage file ", multipageFile);
  }

  for (int pageNumber = 0; pageNumber < pageCount; ++pageNumber) {
    // A refused declared size stops the run before the library decodes that page. Pages before it
    // stay written.
    const char* refusal = file.sizeRefusal(pageNumber);
    if (refusal != nullptr) {
      release(file);
      fail(refusal, multipageFile);
    }
    PageImage page = file.readPage(pageNumber);
    if (!page) {
      release(file);
      fail("Error locking page");
    }
    // For example, prefix "p", page 2, 640x480 at 24 bpp and suffix ".png" give
    // "p2-640x480-24.png".
    const std::string name = pageName(prefix, pageNumber, page.get(), suffix);
    if (!file.savePage(page, pageNumber, name.c_str())) {
      // Both the page and the file are given back here, because fail() runs no destructors.
      release(page, file);
      fail("Failed to save ", name);
    }
  }
  release(file);
}

}  // namespace imbrix
