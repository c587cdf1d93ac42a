#include "image/library/tiff_page_mend.h"

#include "image/library/associated_alpha.h"
#include "image/library/tiff_samples.h"

namespace imbrix {

namespace {

// Of an RGBA image at 8 or 16 bits per sample, as the library delivers it.
void unassociateAlpha(FIBITMAP* image) {
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(image);
  const unsigned width = FreeImage_GetWidth(image);
  for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
    BYTE* row = FreeImage_GetScanLine(image, static_cast<int>(y));
    if (type == FIT_BITMAP && FreeImage_GetBPP(image) == 32) {
      for (BYTE* pixel = row; pixel < row + std::size_t{4} * width; pixel += 4) {
        for (const int colour : {FI_RGBA_BLUE, FI_RGBA_GREEN, FI_RGBA_RED}) {
          pixel[colour] = unassociated(pixel[colour], pixel[FI_RGBA_ALPHA]);
        }
      }
    } else if (type == FIT_RGBA16) {
      auto* pixels = reinterpret_cast<FIRGBA16*>(row);
      for (FIRGBA16* pixel = pixels; pixel < pixels + width; ++pixel) {
        for (WORD* colour : {&pixel->red, &pixel->green, &pixel->blue}) {
          *colour = unassociated(*colour, pixel->alpha);
        }
      }
    }
  }
}

// The page's grey and alpha read anew with libtiff, and what the library
// read beside the pixels; null when they cannot be read.
ImagePtr readGreyAndAlpha(const ByteSource& pageBytes, FIBITMAP* delivered) {
  ImagePtr image = readTiffPageSamples(pageBytes);
  // The page the library delivered, as the tool's own reader of the
  // directory saw it.
  if (!image || FreeImage_GetWidth(image.get()) != FreeImage_GetWidth(delivered) ||
      FreeImage_GetHeight(image.get()) != FreeImage_GetHeight(delivered) ||
      FreeImage_GetBPP(image.get()) != 32) {
    return nullptr;
  }
  FreeImage_SetDotsPerMeterX(image.get(), FreeImage_GetDotsPerMeterX(delivered));
  FreeImage_SetDotsPerMeterY(image.get(), FreeImage_GetDotsPerMeterY(delivered));
  FreeImage_CloneMetadata(image.get(), delivered);
  return image;
}

}  // namespace

MendedTiffPage mendTiffPage(const TiffPageFacts& facts, FIBITMAP* page, const ByteSource& pageBytes,
                            std::size_t pageNumber) {
  facts.dropUndeclaredTransparency(page, pageNumber);
  facts.takeColourMapHighBytes(page, pageNumber);
  MendedTiffPage mended;
  if (facts.holdsGreyAndAlpha(pageNumber)) {
    mended.replacement = readGreyAndAlpha(pageBytes, page);
    mended.unreadable = !mended.replacement;
  } else if (facts.associatesAlpha(pageNumber)) {
    unassociateAlpha(page);
  }
  return mended;
}

ImagePtr mendTiffPage(const TiffPageFacts& facts, ImagePtr image, const ByteSource& file) {
  if (!image) return image;
  MendedTiffPage mended = mendTiffPage(facts, image.get(), file, 0);
  if (mended.unreadable) return nullptr;
  return mended.replacement ? std::move(mended.replacement) : std::move(image);
}

}  // namespace imbrix
