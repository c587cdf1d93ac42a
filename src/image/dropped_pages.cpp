#include "image/in_place.h"

#include <sys/stat.h>

#include "image/admission/page_directory.h"

namespace imbrix {

namespace {

// The output is looked up by name, the input is the file that was read.
bool leadsTo(const char* output, const InputFile& input) {
  struct stat info;
  return input.regular() && stat(output, &info) == 0 &&
         FileIdentity{info.st_dev, info.st_ino} == input.identity();
}

// Two directories read tell, however long a TIFF's chain.
bool holdsSeveralPages(FREE_IMAGE_FORMAT format, const ByteSource& file) {
  return readPageDirectory(format, file, 2).pageCount > 1;
}

}  // namespace

bool wouldDropPages(FREE_IMAGE_FORMAT format, const InputFile& input, const char* output) {
  return leadsTo(output, input) && holdsSeveralPages(format, input.bytes());
}

}  // namespace imbrix
