#include "image/in_place.h"

#include <sys/stat.h>

#include <optional>

#include "image/byte_source.h"
#include "image/icon_directory.h"
#include "image/tiff_directories.h"

namespace imbrix {

namespace {

bool sameFile(const char* first, const char* second) {
  struct stat firstInfo;
  struct stat secondInfo;
  return stat(first, &firstInfo) == 0 && stat(second, &secondInfo) == 0 &&
         firstInfo.st_dev == secondInfo.st_dev && firstInfo.st_ino == secondInfo.st_ino;
}

bool holdsSeveralPages(FREE_IMAGE_FORMAT format, const char* path) {
  switch (format) {
    case FIF_TIFF: return TiffDirectories(format, path, 2).count() > 1;
    case FIF_ICO: {
      // The image count of the directory is the page count the library reports.
      const std::optional<IconHeader> header = readIconHeader(FileSource(path));
      return header && header->count > 1;
    }
    default: return false;
  }
}

}  // namespace

bool wouldDropPages(FREE_IMAGE_FORMAT format, const char* input, const char* output) {
  return sameFile(input, output) && holdsSeveralPages(format, input);
}

}  // namespace imbrix
