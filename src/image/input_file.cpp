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

bool declaresTooMuch(unsigned width, unsigned height, unsigned bpp, unsigned long long fileSize) {
  if (exceedsPixelBudget(width, height)) return true;
  const unsigned long long pixels = static_cast<unsigned long long>(width) * height;
  const unsigned long long pixelBytes = pixels * (bpp < 8 ? 1 : bpp / 8);
  return pixelBytes > kMaxExpansion * fileSize;
}

}  // namespace imbrix
