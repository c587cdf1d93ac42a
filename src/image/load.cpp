#include "image/load.h"

#include "image/admission/admission.h"
#include "image/colour_profile.h"
#include "image/alpha_bytes.h"
#include "image/library/library_load.h"
#include "image/library/tiff_metadata.h"
#include "image/library/tiff_page_mend.h"
#include "image/library/tiff_samples.h"

namespace imbrix {

namespace {

// Most 32-bit bitmaps (screenshots, the output of most Windows software) are
// X8R8G8B8: the fourth byte of each pixel is unused and left zero. FreeImage
// 3.18 reads that byte as alpha, so such an image would be invisible. When
// the fourth byte of every pixel of a 32-bit bitmap is zero, it is read as
// opaque (alpha 255), as every other reader shows the file; any other alpha
// is kept as it stands.
void readUnusedAlphaAsOpaque(FIBITMAP* image) {
  if (everyAlphaIs(image, 0)) setEveryAlpha(image, 0xFF);
}

ImagePtr narrowTo8BitsPerChannel(ImagePtr image) {
  FIBITMAP* narrowed = nullptr;
  switch (FreeImage_GetImageType(image.get())) {
    case FIT_RGB16: narrowed = FreeImage_ConvertTo24Bits(image.get()); break;
    case FIT_RGBA16: narrowed = FreeImage_ConvertTo32Bits(image.get()); break;
    default: return image;
  }
  keepProfile(image.get(), narrowed);
  return ImagePtr(narrowed);
}

// Mends what FreeImage 3.18's readers make of files that other software
// writes every day, and reads the TIFF pages they refuse without them.
ImagePtr readAsOtherReadersDo(FREE_IMAGE_FORMAT format, const TiffPageFacts& facts,
                              const InputFile& input) {
  ImagePtr image;
  if (facts.readWithoutTheLibrary(0)) {
    image = readTiffPageSamples(input.bytes());
  } else {
    image = loadWithLibrary(format, input.bytes(), 0);
    if (image && format == FIF_BMP) readUnusedAlphaAsOpaque(image.get());
    image = mendTiffPage(facts, std::move(image), input.bytes());
  }
  if (format == FIF_TIFF) takeTiffOrientation(input.bytes(), image.get());
  return image;
}

}  // namespace

LoadResult loadImage(FREE_IMAGE_FORMAT format, const InputFile& input) {
  LoadResult result;
  const Admission admission = admitImage(format, input);
  result.failure = admission.failure;
  if (result.failure != nullptr) return result;

  ImagePtr image = readAsOtherReadersDo(format, admission.pageFacts, input);
  if (image) result.image = narrowTo8BitsPerChannel(std::move(image));
  if (!result.image) result.failure = kLoadFailed;
  return result;
}

}  // namespace imbrix
