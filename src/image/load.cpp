#include "image/load.h"

#include <fcntl.h>
#include <unistd.h>

#include "cli/fault_guard.h"
#include "cli/messages.h"
#include "image/bmp_alpha.h"
#include "image/input_file.h"
#include "image/preflight.h"
#include "image/tiff_directories.h"

namespace imbrix {

namespace {

constexpr const char kLoadFailed[] = "Failed to load ";
constexpr const char kTooLarge[] = "Image too large: ";
// The library's own report for a file it cannot open.
constexpr const char kOpenFailed[] = "FreeImage_Load: failed to open file ";

ImagePtr narrowTo8BitsPerChannel(ImagePtr image) {
  FIBITMAP* narrowed = nullptr;
  switch (FreeImage_GetImageType(image.get())) {
    case FIT_RGB16: narrowed = FreeImage_ConvertTo24Bits(image.get()); break;
    case FIT_RGBA16: narrowed = FreeImage_ConvertTo32Bits(image.get()); break;
    default: return image;
  }
  return ImagePtr(narrowed);
}

// Mends what FreeImage 3.18's readers make of files that other software
// writes every day.
void readAsOtherReadersDo(FREE_IMAGE_FORMAT format, const TiffDirectories& tiff, FIBITMAP* image) {
  if (format == FIF_BMP) readUnusedAlphaAsOpaque(image);
  tiff.dropUndeclaredTransparency(image, 0);
}

bool opensForReading(const char* path) {
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  close(descriptor);
  return true;
}

// Reads only the header, so that a file declaring a huge size is refused
// before the library allocates and clears its pixels.
const char* checkDeclaredSize(FREE_IMAGE_FORMAT format, const char* path,
                              unsigned long long fileSize, bool faxCoded) {
  ImagePtr header(FreeImage_Load(format, path, FIF_LOAD_NOPIXELS));
  if (!header) return kLoadFailed;
  FIBITMAP* const declared = header.get();
  if (declaresTooMuch(format, FreeImage_GetWidth(declared), FreeImage_GetHeight(declared),
                      FreeImage_GetBPP(declared), fileSize, faxCoded)) {
    return kTooLarge;
  }
  return nullptr;
}

}  // namespace

LoadResult loadImage(FREE_IMAGE_FORMAT format, const char* path) {
  noteFileInProgress(path);
  LoadResult result;
  const InputFile input = inspectInput(path);
  // Reported here in the library's words: the library would format the name
  // into a buffer that a long one overflows.
  if (!input.exists || (input.regular && !opensForReading(path))) {
    printLibraryMessage(kOpenFailed, path);
    result.failure = kLoadFailed;
    return result;
  }
  const bool readable = input.regular && passesPreflight(format, path);
  // The library reads a TIFF file's first directory as its image.
  const TiffDirectories tiff(format, path, readable ? 1 : 0);
  result.failure =
      readable ? checkDeclaredSize(format, path, input.size, tiff.faxCoded(0)) : kLoadFailed;
  if (result.failure != nullptr) return result;

  ImagePtr image(FreeImage_Load(format, path, 0));
  if (image) {
    readAsOtherReadersDo(format, tiff, image.get());
    result.image = narrowTo8BitsPerChannel(std::move(image));
  }
  if (!result.image) result.failure = kLoadFailed;
  return result;
}

}  // namespace imbrix
