#include "image/library/tiff_messages.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "image/library/library_messages.h"

namespace imbrix {

namespace {

// The arguments may be walked only once: vasprintf measures and formats in
// that one walk, where two would need a copy of them.
std::string formatted(const char* format, va_list arguments) {
  char* buffer = nullptr;
  const int length = vasprintf(&buffer, format, arguments);
  if (length < 0) return std::string();
  std::string text(buffer, static_cast<size_t>(length));
  std::free(buffer);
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
