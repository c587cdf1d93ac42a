#include "pages/page_append.h"

#include "cli/messages.h"
#include "image/file_lock.h"
#include "image/input_file.h"
#include "image/load.h"
#include "image/ownership.h"
#include "image/page_joiner.h"
#include "image/sandbox_entry.h"

namespace imbrix {

namespace {

// The library takes these formats for update too, but writes a second encoded
// image after the first one's end and reports success: the file is damaged.
bool holdsOnePageOnly(FREE_IMAGE_FORMAT format) {
  return format == FIF_PNG || format == FIF_TARGA || format == FIF_BMP;
}

}  // namespace

// Everything from the first look at the multipage file to the last write is
// one read-modify-write (page_joiner.h).
void appendPage(FREE_IMAGE_FORMAT source, const char* multipageFile, const char* singlePageFile) {
  if (holdsOnePageOnly(source)) fail("Format cannot hold several pages: ", multipageFile);
  // Runs onto the same file wait for each other, so that none loses a page.
  const FileLock lock(multipageFile, InputFile::Access::Update);
  const InputFile pageFile(singlePageFile);
  enterSandbox();
  PageJoiner joiner(source, lock.file());
  if (!joiner) fail("Failed to load multipage file ", multipageFile);

  LoadResult loaded = loadImage(source, pageFile);
  if (!loaded.image) {
    release(joiner);
    fail(loaded.failure, singlePageFile);
  }
  const bool encoded = joiner.encode(loaded.image.get(), pageFile);
  release(loaded.image);
  if (!encoded || !joiner.join(pageFile)) {
    release(joiner);
    fail("Failed to save ", multipageFile);
  }
}

}  // namespace imbrix
