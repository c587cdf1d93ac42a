#pragma once

namespace imbrix {

// An exclusive advisory lock (flock) on the file `path` names, for runs that
// rewrite a file in place: taken before the file is first read and held until
// the new version is in place, so that runs on the same file wait for each
// other and none works from a version another is replacing. Readers need no
// lock, since a replacement appears whole; no lock file is made. Where the
// file cannot be opened no lock is taken, and the operation's own load
// reports the problem. Released at destruction or when the process ends.
class FileLock {
 public:
  explicit FileLock(const char* path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int descriptor_ = -1;
};

}  // namespace imbrix
