#include "image/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace imbrix {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

FileLock::FileLock(const char* path) {
  for (;;) {
    // Non-blocking, so that a pipe given as the file does not hang here.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return;
    struct stat locked;
    if (fstat(descriptor, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      close(descriptor);
      return;
    }
    int result;
    do {
      result = flock(descriptor, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    // The run that held the lock may have renamed a new version over the
    // file while this one waited: the lock must be on the file now there.
    struct stat current;
    if (result == 0 && stat(path, &current) == 0 && sameFile(locked, current)) {
      descriptor_ = descriptor;
      return;
    }
    close(descriptor);
    if (result != 0) return;
  }
}

FileLock::~FileLock() {
  if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace imbrix
