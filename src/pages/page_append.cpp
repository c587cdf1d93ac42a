#include "pages/page_append.h"

#include <unistd.h>

#include <cstdio>

#include "cli/messages.h"
#include "image/fault_guard.h"
#include "image/file_lock.h"
#include "image/load.h"
#include "image/replacement.h"
#include "pages/multipage.h"

namespace imbrix {

namespace {

// The library takes these formats for update too, but writes a second encoded
// image after the first one's end and reports success: the file is damaged.
bool holdsOnePageOnly(FREE_IMAGE_FORMAT format) {
  return format == FIF_PNG || format == FIF_TARGA || format == FIF_BMP;
}

// Copies the whole file at `path` into `descriptor`, which is then closed.
bool copyInto(int descriptor, const char* path) {
  FILE* in = std::fopen(path, "rb");
  FILE* out = fdopen(descriptor, "wb");
  if (out == nullptr) close(descriptor);
  bool copied = in != nullptr && out != nullptr;
  char buffer[1 << 16];
  while (copied) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, in);
    if (got == 0) break;
    copied = std::fwrite(buffer, 1, got, out) == got;
  }
  copied = copied && std::ferror(in) == 0;
  if (in != nullptr) std::fclose(in);
  if (out != nullptr && std::fclose(out) != 0) copied = false;
  return copied;
}

[[noreturn]] void discardAndFail(Replacement& copy, const char* message, const char* fileName) {
  copy.discard();
  fail(message, fileName);
}

}  // namespace

// The library rewrites a multipage file at the close and, when that rewrite
// fails half-way (a full disk), still puts the partial file in its place. So
// the page is appended to a copy beside the file, and the copy replaces the
// file only once it holds every former page and the new one.
void appendPage(FREE_IMAGE_FORMAT source, const char* multipageFile, const char* singlePageFile) {
  if (holdsOnePageOnly(source)) fail("Format cannot hold several pages: ", multipageFile);
  // Runs onto the same file wait for each other, so that none loses a page.
  const FileLock lock(multipageFile);

  MultipagePtr original = openForReading(source, multipageFile);
  if (!original) fail("Failed to load multipage file ", multipageFile);
  const int pagesBefore = FreeImage_GetPageCount(original.get());
  original.reset();
  // The close decodes every former page again to rewrite the file.
  if (PageHeaders(source, multipageFile).anyTooLarge(pagesBefore)) {
    fail("Image too large: ", multipageFile);
  }

  Replacement copy(multipageFile, Durability::Synced, Replacement::Access::Name);
  if (!copy.created()) fail("Failed to load multipage file ", multipageFile);
  if (!copyInto(copy.releaseDescriptor(), multipageFile)) {
    discardAndFail(copy, "Failed to save ", multipageFile);
  }
  const char* working = copy.temporaryPath().c_str();
  noteLibraryWorkingFiles(working);
  MultipagePtr file = openForUpdate(source, working);
  if (!file) discardAndFail(copy, "Failed to load multipage file ", multipageFile);

  LoadResult loaded = loadImage(source, singlePageFile);
  if (!loaded.image) {
    file.reset();
    discardAndFail(copy, loaded.failure, singlePageFile);
  }
  // The library keeps a copy of its own, so the image can go at once.
  FreeImage_AppendPage(file.get(), loaded.image.get());
  loaded.image.reset();

  // Neither the append nor the close reports a page the writer refused (the
  // file is then left as it was), so the file itself is asked afterwards.
  noteFileInProgress(multipageFile);
  FreeImage_CloseMultiBitmap(file.release(), 0);
  if (countPages(source, working) != pagesBefore + 1 || !copy.commit()) {
    discardAndFail(copy, "Failed to save ", multipageFile);
  }
}

}  // namespace imbrix
