/*
 * Loops write or pwrite until every byte is out, advancing the pointer, the remaining count and,
 * for pwrite, the offset by what each call took: a call taking 4 of 10 bytes leaves 6 for the
 * next.
 */
#include "image/files/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace imbrix {

bool writeAll(int descriptor, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    // A zero return counts as failure, since retrying it could loop forever.
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool writeAllAt(int descriptor, const void* data, std::size_t size, std::uint64_t offset) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = pwrite(descriptor, bytes, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += static_cast<std::uint64_t>(written);
  }
  return true;
}

}  // namespace imbrix
