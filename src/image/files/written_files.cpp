#include "image/files/written_files.h"

#include <unistd.h>

#include <cerrno>

namespace imbrix {

namespace {

int reportDescriptor = -1;

}  // namespace

void reportWrittenFilesTo(int descriptor) { reportDescriptor = descriptor; }

void noteFileWritten(const std::string& path) {
  if (reportDescriptor < 0) return;
  const std::string entry = path + '\0';
  const char* left = entry.data();
  size_t size = entry.size();
  while (size > 0) {
    const ssize_t written = write(reportDescriptor, left, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the batch is gone: nobody is left to tell
    left += written;
    size -= static_cast<size_t>(written);
  }
}

}  // namespace imbrix
