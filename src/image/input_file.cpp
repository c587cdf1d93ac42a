#include "image/input_file.h"

#include <sys/stat.h>

namespace imbrix {

bool isNonRegularFile(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && !S_ISREG(info.st_mode);
}

bool exceedsPixelBudget(unsigned width, unsigned height) {
  return static_cast<unsigned long long>(width) * height > kPixelBudget;
}

}  // namespace imbrix
