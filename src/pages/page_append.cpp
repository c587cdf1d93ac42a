#include "pages/page_append.h"

#include "cli/messages.h"

namespace imbrix {

void appendPage(FREE_IMAGE_FORMAT, const char*, const char*) {
  fail("The page append (-a) is not available yet");
}

}  // namespace imbrix
