#include "image/library/tiff_messages.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/messages.h"

namespace imbrix {

namespace {

std::string formatted(const char* format, va_list arguments) {
  va_list measuring;
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, arguments);
  text.resize(static_cast<size_t>(length));
  return text;
}

// libtiff's default handlers print to standard error, and the library probes
// for every EXIF tag it knows on each TIFF read or write, which libtiff answers
// with "TIFFFieldWithTag: Internal error, unknown tag ..." for tags that are
// merely absent. Those probes and the codec's warnings are dropped; genuine
// errors about a file reach the user as "Error: " lines, printed whole rather
// than through the library's formatter and its fixed buffer.
void onTiffError(const char* module, const char* format, va_list arguments) {
  if (module != nullptr && std::strcmp(module, "TIFFFieldWithTag") == 0) return;
  std::string line = module != nullptr && module[0] != '\0' ? std::string(module) + ": " : "";
  line += formatted(format, arguments);
  printLibraryMessage(line.c_str());
}

void onTiffWarning(const char*, const char*, va_list) {}

}  // namespace

void installTiffMessageHandlers() {
  TIFFSetErrorHandler(onTiffError);
  TIFFSetWarningHandler(onTiffWarning);
}

}  // namespace imbrix
