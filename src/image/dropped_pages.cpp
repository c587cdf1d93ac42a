#include "image/dropped_pages.h"

#include "image/admission/page_directory.h"

namespace imbrix {

namespace {

// Two directories read tell, however long a TIFF's chain.
bool holdsSeveralPages(FREE_IMAGE_FORMAT format, const ByteSource& file) {
  return readPageDirectory(format, file, 2).pageCount > 1;
}

}  // namespace

bool wouldDropPages(FREE_IMAGE_FORMAT format, const InputFile& input, const char* output) {
  return input.isNamedBy(output) && holdsSeveralPages(format, input.bytes());
}

}  // namespace imbrix
