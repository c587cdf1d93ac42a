#include "single/alpha.h"

#include "cli/messages.h"

namespace imbrix {

void splitAlpha(FREE_IMAGE_FORMAT, const char*, const char*, const char*) {
  fail("The alpha split (-s) is not available yet");
}

void joinAlpha(FREE_IMAGE_FORMAT, const char*, const char*, const char*) {
  fail("The alpha join (-j) is not available yet");
}

}  // namespace imbrix
