#include "image/in_place.h"

#include <sys/stat.h>

#include <optional>

#include "image/formats/icon_directory.h"
#include "image/library/tiff_page_facts.h"

namespace imbrix {

namespace {

// The output is looked up by name, the input is the file that was read.
bool leadsTo(const char* output, const InputFile& input) {
  struct stat info;
  return input.regular() && stat(output, &info) == 0 &&
         FileIdentity{info.st_dev, info.st_ino} == input.identity();
}

bool holdsSeveralPages(FREE_IMAGE_FORMAT format, const ByteSource& file) {
  switch (format) {
    case FIF_TIFF: return TiffPageFacts(format, file, 2).count() > 1;
    case FIF_ICO: {
      // The image count of the directory is the page count the library reports.
      const std::optional<IconHeader> header = readIconHeader(file);
      return header && header->count > 1;
    }
    default: return false;
  }
}

}  // namespace

bool wouldDropPages(FREE_IMAGE_FORMAT format, const InputFile& input, const char* output) {
  return leadsTo(output, input) && holdsSeveralPages(format, input.bytes());
}

}  // namespace imbrix
