#include "image/tiff_messages.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace imbrix {

namespace {

// libtiff's default handlers print to standard error, and the library probes
// for every EXIF tag it knows on each TIFF read or write, which libtiff answers
// with "TIFFFieldWithTag: Internal error, unknown tag ..." for tags that are
// merely absent. Those probes and the codec's warnings are dropped; genuine
// errors about a file reach the user as the hook's "Error: " lines.
void onTiffError(const char* module, const char* format, va_list arguments) {
  if (module != nullptr && std::strcmp(module, "TIFFFieldWithTag") == 0) return;
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  if (module != nullptr && module[0] != '\0') {
    FreeImage_OutputMessageProc(FIF_TIFF, "%s: %s", module, text);
  } else {
    FreeImage_OutputMessageProc(FIF_TIFF, "%s", text);
  }
}

void onTiffWarning(const char*, const char*, va_list) {}

}  // namespace

void installTiffMessageHandlers() {
  TIFFSetErrorHandler(onTiffError);
  TIFFSetWarningHandler(onTiffWarning);
}

}  // namespace imbrix
