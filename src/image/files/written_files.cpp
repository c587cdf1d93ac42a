#include "image/files/written_files.h"

#include "image/files/write_all.h"

namespace imbrix {

namespace {

int reportDescriptor = -1;

}  // namespace

void reportWrittenFilesTo(int descriptor) { reportDescriptor = descriptor; }

void noteFileWritten(const std::string& path) {
  if (reportDescriptor < 0) return;
  const std::string entry = path + '\0';
  // A failure means the batch is gone: nobody is left to tell.
  writeAll(reportDescriptor, entry.data(), entry.size());
}

}  // namespace imbrix
