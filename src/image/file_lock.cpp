#include "image/file_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace imbrix {

FileLock::FileLock(const char* path, InputFile::Access access) {
  for (;;) {
    file_.emplace(path, access);
    if (!file_->regular()) return;
    int result;
    do {
      result = flock(file_->descriptor(), LOCK_EX);
    } while (result != 0 && errno == EINTR);
    // The run that held the lock may have renamed a new version over the
    // file while this one waited: the lock must be on the file now there,
    // and that is the file to read. Opening it closes the old one.
    if (result != 0) return;
    if (file_->isNamedBy(path)) {
      file_->takeCurrentSize();
      return;
    }
  }
}

}  // namespace imbrix
