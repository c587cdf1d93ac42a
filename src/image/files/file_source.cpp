/*
 * Opens a file read-only by name for a DescriptorSource, and closes it on destruction.
 */
#include "image/files/file_source.h"

#include <fcntl.h>
#include <unistd.h>

namespace imbrix {

FileSource::FileSource(const char* path) : DescriptorSource(open(path, O_RDONLY | O_CLOEXEC)) {}

FileSource::~FileSource() {
  if (opened()) close(descriptor());
}

}  // namespace imbrix
