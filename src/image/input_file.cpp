#include "image/input_file.h"

#include <sys/stat.h>

namespace imbrix {

InputFile inspectInput(const char* path) {
  InputFile input;
  struct stat info;
  if (stat(path, &info) != 0) return input;
  input.exists = true;
  input.regular = S_ISREG(info.st_mode);
  input.size = static_cast<unsigned long long>(info.st_size);
  return input;
}

bool exceedsPixelBudget(unsigned width, unsigned height) {
  return static_cast<unsigned long long>(width) * height > kPixelBudget;
}

namespace {

// How many bytes of pixels one byte of file can decode to. A TARGA run packet
// of one header byte and one pixel stands for at most 128 pixels; deflate
// tops out near 1032 and LZW near 1400, and the bitmap format's run escapes
// stay in the same range in practice.
unsigned long long maxExpansion(FREE_IMAGE_FORMAT format) {
  return format == FIF_TARGA ? 128 : 4096;
}

}  // namespace

bool declaresTooMuch(FREE_IMAGE_FORMAT format, unsigned width, unsigned height, unsigned bpp,
                     unsigned long long fileSize) {
  if (exceedsPixelBudget(width, height)) return true;
  const unsigned long long pixels = static_cast<unsigned long long>(width) * height;
  const unsigned long long pixelBytes = pixels * (bpp < 8 ? 1 : bpp / 8);
  return pixelBytes > maxExpansion(format) * fileSize;
}

}  // namespace imbrix
