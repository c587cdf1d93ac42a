#include "pages/page_split.h"

#include "cli/messages.h"

namespace imbrix {

void splitPages(FREE_IMAGE_FORMAT, const char*, const char*, const char*) {
  fail("The page split (-m) is not available yet");
}

}  // namespace imbrix
