#include "image/in_place.h"

#include <sys/stat.h>

#include "image/byte_source.h"
#include "image/tiff_directories.h"

namespace imbrix {

namespace {

bool sameFile(const char* first, const char* second) {
  struct stat firstInfo;
  struct stat secondInfo;
  return stat(first, &firstInfo) == 0 && stat(second, &secondInfo) == 0 &&
         firstInfo.st_dev == secondInfo.st_dev && firstInfo.st_ino == secondInfo.st_ino;
}

// The image count of an icon or cursor directory, which is the page count
// the library reports for it.
unsigned iconImageCount(const char* path) {
  const FileSource file(path);
  unsigned char directory[6];
  if (!file.read(0, directory, sizeof directory) || littleEndian16(directory) != 0) return 0;
  const unsigned kind = littleEndian16(directory + 2);
  return kind == 1 || kind == 2 ? littleEndian16(directory + 4) : 0;
}

bool holdsSeveralPages(FREE_IMAGE_FORMAT format, const char* path) {
  switch (format) {
    case FIF_TIFF: return TiffDirectories(format, path, 2).count() > 1;
    case FIF_ICO: return iconImageCount(path) > 1;
    default: return false;
  }
}

}  // namespace

bool wouldDropPages(FREE_IMAGE_FORMAT format, const char* input, const char* output) {
  return sameFile(input, output) && holdsSeveralPages(format, input);
}

}  // namespace imbrix
