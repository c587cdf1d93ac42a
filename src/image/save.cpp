#include "image/save.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "cli/fault_guard.h"
#include "cli/messages.h"
#include "image/replacement.h"
#include "image/tiff_metadata.h"

namespace imbrix {

namespace {

char temporaryPath[PATH_MAX + 1];

constexpr const char kOpenFailed[] = "FreeImage_Save: failed to open file ";

struct FileIo {
  static unsigned DLL_CALLCONV read(void* buffer, unsigned size, unsigned count, fi_handle file) {
    return static_cast<unsigned>(std::fread(buffer, size, count, static_cast<FILE*>(file)));
  }
  static unsigned DLL_CALLCONV write(void* buffer, unsigned size, unsigned count, fi_handle file) {
    return static_cast<unsigned>(std::fwrite(buffer, size, count, static_cast<FILE*>(file)));
  }
  static int DLL_CALLCONV seek(fi_handle file, long offset, int origin) {
    return std::fseek(static_cast<FILE*>(file), offset, origin);
  }
  static long DLL_CALLCONV tell(fi_handle file) { return std::ftell(static_cast<FILE*>(file)); }
};

// Encodes into an open file and closes it; true only when the encoder
// succeeded and every byte reached the file (a full disk shows up at the
// flush or the close).
bool encodeInto(FILE* file, FREE_IMAGE_FORMAT format, FIBITMAP* image) {
  FreeImageIO io{FileIo::read, FileIo::write, FileIo::seek, FileIo::tell};
  const bool encoded = FreeImage_SaveToHandle(format, image, &io, file, 0) != FALSE;
  const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  return encoded && flushed && closed;
}

}  // namespace

bool saveImage(FREE_IMAGE_FORMAT format, FIBITMAP* image, const char* path) {
  noteFileInProgress(path);
  if (format == FIF_TIFF) dropExifOnlyMainTags(image);

  Replacement replacement(path);
  // Opened here rather than by the library, which would format a failure's
  // report, file name and all, into a buffer a long name overflows.
  FILE* special = replacement.targetIsSpecialFile() ? std::fopen(path, "w+b") : nullptr;
  if (special != nullptr) return encodeInto(special, format, image);
  if (!replacement.created()) {
    // The same report the library gives when it cannot open a save's target.
    printLibraryMessage(kOpenFailed, path);
    return false;
  }
  const int descriptor = replacement.releaseDescriptor();
  FILE* file = fdopen(descriptor, "w+b");
  if (file == nullptr) {
    close(descriptor);
    return false;
  }
  // A buffer of our own spares the stream a look at the file to size one.
  static char buffer[1 << 16];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  return encodeInto(file, format, image) && replacement.commit();
}

void notePendingTemporaryFile(const char* path) { std::strncpy(temporaryPath, path, PATH_MAX); }

const char* pendingTemporaryFile() { return temporaryPath; }

}  // namespace imbrix
