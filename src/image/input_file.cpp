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

// Up to this many declared pixel bytes, decoding a file costs too little to
// be worth refusing on a guess: 32 MiB, which is every two-level image the
// pixel budget admits. Fax coding, which is two-level only and whose blank
// lines take a bit or two whatever their width, has no bound on its expansion
// at all, and a blank page or mask compresses past any ratio below.
constexpr unsigned long long kTrustedPixelBytes = kPixelBudget / 8;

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
  const unsigned long long pixelBytes = (pixels * bpp + 7) / 8;
  if (pixelBytes <= kTrustedPixelBytes) return false;
  return pixelBytes > maxExpansion(format) * fileSize;
}

}  // namespace imbrix
