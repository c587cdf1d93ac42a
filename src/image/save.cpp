#include "image/save.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>

#include "cli/fault_guard.h"
#include "image/replacement.h"
#include "image/tiff_metadata.h"

namespace imbrix {

namespace {

char temporaryPath[PATH_MAX + 1];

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

// Encodes into a copy of the open descriptor `descriptor`; true only when
// the encoder succeeded and every byte reached the file (a full disk shows up
// at the flush or the close).
bool encodeInto(int descriptor, FREE_IMAGE_FORMAT format, FIBITMAP* image) {
  const int copy = dup(descriptor);
  FILE* file = copy < 0 ? nullptr : fdopen(copy, "w+b");
  if (file == nullptr) {
    if (copy >= 0) close(copy);
    return false;
  }
  // A buffer of our own spares the stream a look at the file to size one.
  static char buffer[1 << 16];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  FreeImageIO io{FileIo::read, FileIo::write, FileIo::seek, FileIo::tell};
  const bool encoded = FreeImage_SaveToHandle(format, image, &io, file, 0) != FALSE;
  const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  return encoded && flushed && closed;
}

// The same report the library gives when it cannot open a save's target.
void reportUnopenable(FREE_IMAGE_FORMAT format, const char* path) {
  FreeImage_OutputMessageProc(format, "FreeImage_Save: failed to open file %s", path);
}

}  // namespace

bool saveImage(FREE_IMAGE_FORMAT format, FIBITMAP* image, const char* path, Durability durability) {
  noteFileInProgress(path);
  if (format == FIF_TIFF) dropExifOnlyMainTags(image);

  Replacement replacement(path, durability);
  if (!replacement.created()) {
    reportUnopenable(format, path);
    return false;
  }
  if (!encodeInto(replacement.descriptor(), format, image)) return false;
  if (replacement.commit()) return true;
  if (replacement.targetRefused()) reportUnopenable(format, path);
  return false;
}

// The first byte goes last when a name is noted and first when it is
// cleared, so that a handler running in between sees either the whole name
// or none.
void notePendingTemporaryFile(const char* path) {
  temporaryPath[0] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (path[0] == '\0') return;
  std::strncpy(temporaryPath + 1, path + 1, PATH_MAX - 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  temporaryPath[0] = path[0];
}

const char* pendingTemporaryFile() { return temporaryPath; }

}  // namespace imbrix
