#include "single/depth.h"

#include "cli/messages.h"
#include "image/colour_profile.h"
#include "image/ownership.h"

namespace imbrix {

namespace {

// Replaces the image by the copy `convert` makes of it, its ICC profile
// kept, or keeps it when the library makes none.
ImagePtr replaceByCopy(ImagePtr image, FIBITMAP*(DLL_CALLCONV* convert)(FIBITMAP*)) {
  ImagePtr copy(convert(image.get()));
  if (!copy) return image;
  keepProfile(image.get(), copy.get());
  return copy;
}

// FreeImage 3.18's 24-bit conversion gives nothing for an image of 16-bit grey
// samples (a height map, say), which its 8-bit conversion reduces to their
// high bytes; from there the grey goes to blue, green and red alike.
FIBITMAP* DLL_CALLCONV convertTo24Bits(FIBITMAP* image) {
  if (FreeImage_GetImageType(image) != FIT_UINT16) return FreeImage_ConvertTo24Bits(image);
  const ImagePtr grey(FreeImage_ConvertTo8Bits(image));
  return grey ? FreeImage_ConvertTo24Bits(grey.get()) : nullptr;
}

}  // namespace

ImagePtr normalizeDepth(ImagePtr image) {
  if (FreeImage_GetBPP(image.get()) < 8)
    image = replaceByCopy(std::move(image), FreeImage_ConvertTo8Bits);

  const unsigned depth = FreeImage_GetBPP(image.get());
  if (depth == 8 || depth == 24) return image;
  if (depth != 32) image = replaceByCopy(std::move(image), convertTo24Bits);

  const unsigned finalDepth = FreeImage_GetBPP(image.get());
  if (finalDepth != 24 && finalDepth != 32) {
    release(image);
    fail("Only 8, 24, or 32bpp images are supported");
  }
  return image;
}

}  // namespace imbrix
