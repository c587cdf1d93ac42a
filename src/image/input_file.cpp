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

// Up to this many declared pixel bytes, decoding costs too little to be worth
// refusing a file on a guess about its compression: a blank mask or page
// compresses past any ratio below. Above it, a file that could not hold what
// it declares is refused, as a 150-byte header declaring a 16384 x 16384
// two-level image costs a quarter of a gigabyte and seconds of work once it
// is brought to 8 bits.
constexpr unsigned long long kTrustedPixelBytes = 16ULL << 20;

// How many bytes of pixels one byte of file can decode to. A TARGA run packet
// of one header byte and one pixel stands for at most 128 pixels; deflate
// tops out near 1032 and LZW near 1400, and the bitmap format's run escapes
// stay in the same range in practice.
unsigned long long maxExpansion(FREE_IMAGE_FORMAT format) {
  return format == FIF_TARGA ? 128 : 4096;
}

}  // namespace

bool declaresTooMuch(FREE_IMAGE_FORMAT format, unsigned width, unsigned height, unsigned bpp,
                     unsigned long long fileSize, bool expansionUnbounded) {
  if (exceedsPixelBudget(width, height)) return true;
  const unsigned long long pixels = static_cast<unsigned long long>(width) * height;
  const unsigned long long pixelBytes = (pixels * bpp + 7) / 8;
  if (pixelBytes <= kTrustedPixelBytes || expansionUnbounded) return false;
  return pixelBytes > maxExpansion(format) * fileSize;
}

}  // namespace imbrix
