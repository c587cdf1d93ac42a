/*
 * Opens a file read-only and serves bounded positioned reads of it, with its size taken once, at
 * opening.
 */
#include "image/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imbrix {

FileBytes::FileBytes(const char* path) : descriptor_(open(path, O_RDONLY | O_CLOEXEC)) {
  struct stat info;
  if (descriptor_ >= 0 && fstat(descriptor_, &info) == 0) {
    size_ = static_cast<std::uint64_t>(info.st_size);
  }
}

FileBytes::~FileBytes() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool FileBytes::read(std::uint64_t offset, void* buffer, std::size_t length) const {
  // Checking the offset first keeps size_ - offset from wrapping: with size 100, offset 90 and
  // length 20, the read fails since 20 > 10.
  return offset <= size_ && length <= size_ - offset &&
         pread(descriptor_, buffer, length, static_cast<off_t>(offset)) ==
             static_cast<ssize_t>(length);
}

}  // namespace imbrix
