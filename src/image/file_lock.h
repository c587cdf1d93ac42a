#pragma once

#include <optional>

#include "image/input_file.h"

namespace imbrix {

// The input of a run that rewrites it in place, opened once and locked: an
// exclusive advisory lock (flock) on the descriptor that every read of the
// run goes through, taken before the file is first read and held until the
// new version is in place, so that runs on the same file wait for each other
// and none works from a version another is replacing. Readers need no lock,
// since a replacement appears whole; no lock file is made. Where the file
// cannot be opened, or is no regular file, no lock is taken, and the
// operation's own load reports the problem. Released when the file is closed
// or the process ends. Once the lock is held the file's size is taken anew,
// as a run that held it before may have grown the file in place.
class FileLock {
 public:
  explicit FileLock(const char* path, InputFile::Access access = InputFile::Access::Read);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  const InputFile& file() const { return *file_; }

 private:
  std::optional<InputFile> file_;
};

}  // namespace imbrix
