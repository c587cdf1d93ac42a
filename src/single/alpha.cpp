#include "single/alpha.h"

#include <utility>

#include "cli/messages.h"
#include "image/colour_profile.h"
#include "image/dropped_pages.h"
#include "image/input_file.h"
#include "image/load.h"
#include "image/ownership.h"
#include "image/sandbox_entry.h"
#include "image/save.h"

namespace imbrix {

namespace {

bool sameSize(FIBITMAP* first, FIBITMAP* second) {
  return FreeImage_GetWidth(first) == FreeImage_GetWidth(second) &&
         FreeImage_GetHeight(first) == FreeImage_GetHeight(second);
}

// Writes every pixel value of the 8-bit `alpha` into the alpha byte of the
// pixel at the same place in the 32-bit `image`, which has the same size. Both
// keep their rows in the same order, so equal scan line numbers are equal rows.
void copyAlphaValues(FIBITMAP* image, FIBITMAP* alpha) {
  const unsigned width = FreeImage_GetWidth(image);
  const int height = static_cast<int>(FreeImage_GetHeight(image));
  for (int row = 0; row < height; ++row) {
    const BYTE* values = FreeImage_GetScanLine(alpha, row);
    BYTE* pixels = FreeImage_GetScanLine(image, row);
    for (unsigned x = 0; x < width; ++x) pixels[x * 4 + FI_RGBA_ALPHA] = values[x];
  }
}

// The alpha bytes take the raw pixel values of `alpha`, whatever its palette.
// The library's channel insertion refuses 8-bit images whose palette is not a
// grey ramp (a reversed ramp, colours), so those values are copied here; a
// size mismatch stays a refusal.
bool insertAlpha(FIBITMAP* image, FIBITMAP* alpha) {
  if (FreeImage_SetChannel(image, alpha, FICC_ALPHA) != FALSE) return true;
  if (!sameSize(image, alpha)) return false;
  copyAlphaValues(image, alpha);
  return true;
}

// The image of `input`, which must have `bitsPerPixel` bits a pixel; when it
// cannot be loaded or has another depth, the run ends, the images the
// operation already holds released first.
template <typename... Held>
ImagePtr loadOfDepth(FREE_IMAGE_FORMAT source, const InputFile& input, unsigned bitsPerPixel,
                     const char* otherDepth, Held&... held) {
  LoadResult loaded = loadImage(source, input);
  if (!loaded.image) {
    release(held...);
    fail(loaded.failure, input.name());
  }
  if (FreeImage_GetBPP(loaded.image.get()) != bitsPerPixel) {
    release(held..., loaded.image);
    fail(otherDepth, input.name());
  }
  return std::move(loaded.image);
}

}  // namespace

void splitAlpha(FREE_IMAGE_FORMAT source, const char* file32bpp, const char* file24bpp,
                const char* file8bpp) {
  const InputFile input(file32bpp);
  enterSandbox();
  ImagePtr image = loadOfDepth(source, input, 32, "File is not 32bpp: ");
  for (const char* output : {file24bpp, file8bpp}) {
    if (wouldDropPages(source, input, output)) {
      release(image);
      fail(kDropsPages, output);
    }
  }

  ImagePtr colour(FreeImage_ConvertTo24Bits(image.get()));
  if (!colour) {
    release(image);
    fail("Failed to create 24bpp image, out of memory!");
  }
  keepProfile(image.get(), colour.get());
  // The library hands the channel back with a grey-ramp palette, so the alpha
  // file shows the transparency as a grey picture.
  ImagePtr alpha(FreeImage_GetChannel(image.get(), FICC_ALPHA));
  if (!alpha) {
    release(image, colour);
    fail("Failed to create 8bpp image, out of memory!");
  }

  if (!saveImage(source, colour.get(), file24bpp)) {
    release(image, colour, alpha);
    fail("Failed to save ", file24bpp);
  }
  if (!saveImage(source, alpha.get(), file8bpp)) {
    release(image, colour, alpha);
    fail("Failed to save ", file8bpp);
  }
  release(image, colour, alpha);
}

void joinAlpha(FREE_IMAGE_FORMAT source, const char* file24bpp, const char* file8bpp,
               const char* file32bpp) {
  // Both are opened before the run is confined; the colour file's depth is
  // still checked before the alpha file is looked at.
  const InputFile colourFile(file24bpp);
  const InputFile alphaFile(file8bpp);
  enterSandbox();
  ImagePtr colour = loadOfDepth(source, colourFile, 24, "File is not 24bpp: ");
  ImagePtr alpha = loadOfDepth(source, alphaFile, 8, "File is not 8bpp: ", colour);
  for (const InputFile* input : {&colourFile, &alphaFile}) {
    if (wouldDropPages(source, *input, file32bpp)) {
      release(colour, alpha);
      fail(kDropsPages, file32bpp);
    }
  }

  ImagePtr joined(FreeImage_ConvertTo32Bits(colour.get()));
  if (!joined) {
    release(colour, alpha);
    fail("Failed to create 32bpp image, out of memory!");
  }
  keepProfile(colour.get(), joined.get());
  if (!insertAlpha(joined.get(), alpha.get())) {
    release(joined, colour, alpha);
    fail("Failed to add alpha channel to image, out of memory!");
  }

  if (!saveImage(source, joined.get(), file32bpp)) {
    release(joined, colour, alpha);
    fail("Failed to save ", file32bpp);
  }
  release(joined, colour, alpha);
}

}  // namespace imbrix
