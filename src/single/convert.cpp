/*
 * Performs one conversion: the input is opened, the sandbox entered, the image loaded, a target
 * that would lose pages refused, the depth brought to 8, 24 or 32 bits and the result saved. Each
 * failure releases the held image before fail().
 */
#include "single/convert.h"

#include "cli/messages.h"
#include "image/dropped_pages.h"
#include "image/input_file.h"
#include "image/load.h"
#include "image/ownership.h"
#include "image/sandbox_entry.h"
#include "image/save.h"
#include "single/depth.h"

namespace imbrix {

void convertImage(FREE_IMAGE_FORMAT source, FREE_IMAGE_FORMAT target, const char* fromFile,
                  const char* toFile) {
  const InputFile input(fromFile);
  enterSandbox();
  LoadResult loaded = loadImage(source, input);
  if (!loaded.image) fail(loaded.failure, fromFile);
  if (wouldDropPages(source, input, toFile)) {
    release(loaded.image);
    fail(kDropsPages, toFile);
  }
  // normalizeDepth ends the run itself when no depth fits, so no check follows here.
  ImagePtr image = normalizeDepth(std::move(loaded.image));

  if (!saveImage(target, image.get(), toFile)) {
    release(image);
    fail("Failed to save ", toFile);
  }
  release(image);
}

}  // namespace imbrix
