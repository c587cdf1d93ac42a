#include "image/load.h"

#include "cli/fault_guard.h"
#include "image/input_file.h"
#include "image/preflight.h"

namespace imbrix {

namespace {

constexpr const char kLoadFailed[] = "Failed to load ";
constexpr const char kTooLarge[] = "Image too large: ";

ImagePtr narrowTo8BitsPerChannel(ImagePtr image) {
  FIBITMAP* narrowed = nullptr;
  switch (FreeImage_GetImageType(image.get())) {
    case FIT_RGB16: narrowed = FreeImage_ConvertTo24Bits(image.get()); break;
    case FIT_RGBA16: narrowed = FreeImage_ConvertTo32Bits(image.get()); break;
    default: return image;
  }
  return ImagePtr(narrowed);
}

// Reads only the header, so that a file declaring a huge size is refused
// before the library allocates and clears its pixels.
const char* checkDeclaredSize(FREE_IMAGE_FORMAT format, const char* path,
                              unsigned long long fileSize) {
  ImagePtr header(FreeImage_Load(format, path, FIF_LOAD_NOPIXELS));
  if (!header) return kLoadFailed;
  FIBITMAP* const declared = header.get();
  if (declaresTooMuch(format, FreeImage_GetWidth(declared), FreeImage_GetHeight(declared),
                      FreeImage_GetBPP(declared), fileSize)) {
    return kTooLarge;
  }
  return nullptr;
}

}  // namespace

LoadResult loadImage(FREE_IMAGE_FORMAT format, const char* path) {
  noteFileInProgress(path);
  LoadResult result;
  const InputFile input = inspectInput(path);
  // A missing file goes to the library, which reports it in its own words.
  const bool readable = !input.exists || (input.regular && passesPreflight(format, path));
  result.failure = readable ? checkDeclaredSize(format, path, input.size) : kLoadFailed;
  if (result.failure != nullptr) return result;

  ImagePtr image(FreeImage_Load(format, path, 0));
  if (image) result.image = narrowTo8BitsPerChannel(std::move(image));
  if (!result.image) result.failure = kLoadFailed;
  return result;
}

}  // namespace imbrix
