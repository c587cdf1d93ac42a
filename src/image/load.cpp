#include "image/load.h"

namespace imbrix {

namespace {

ImagePtr narrowTo8BitsPerChannel(ImagePtr image) {
  FIBITMAP* narrowed = nullptr;
  switch (FreeImage_GetImageType(image.get())) {
    case FIT_RGB16: narrowed = FreeImage_ConvertTo24Bits(image.get()); break;
    case FIT_RGBA16: narrowed = FreeImage_ConvertTo32Bits(image.get()); break;
    default: return image;
  }
  return ImagePtr(narrowed);
}

}  // namespace

LoadResult loadImage(FREE_IMAGE_FORMAT format, const char* path) {
  LoadResult result;
  result.failure = "Failed to load ";
  ImagePtr image(FreeImage_Load(format, path, 0));
  if (image) result.image = narrowTo8BitsPerChannel(std::move(image));
  if (result.image) result.failure = nullptr;
  return result;
}

}  // namespace imbrix
