#include "image/replacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "image/save.h"

namespace imbrix {

namespace {

std::string directoryOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symbolic links to the name that is finally written; the
// last link may dangle, in which case its destination is created.
std::string followLinks(const char* path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char destination[PATH_MAX + 1];
    const ssize_t length = readlink(current.c_str(), destination, PATH_MAX);
    if (length < 0) break;
    destination[length] = '\0';
    current =
        destination[0] == '/' ? std::string(destination) : directoryOf(current) + "/" + destination;
  }
  return current;
}

// Read once: nothing in the tool changes the mask, and a tile split asks for
// it once for each of thousands of files.
mode_t newFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
  }();
  return mode;
}

}  // namespace

Replacement::Replacement(const char* path) {
  // A name that is no link is its own target: one look at it serves both.
  struct stat existing;
  hadTarget_ = lstat(path, &existing) == 0;
  const bool link = hadTarget_ && S_ISLNK(existing.st_mode);
  target_ = link ? followLinks(path) : std::string(path);
  if (link) hadTarget_ = stat(target_.c_str(), &existing) == 0;
  mode_ = hadTarget_ ? (existing.st_mode & 07777) : newFileMode();
  owner_ = hadTarget_ ? existing.st_uid : 0;
  group_ = hadTarget_ ? existing.st_gid : 0;

  // Named after the target, so that a file left by a killed run is plain to
  // see for what it is; shortened to stay within a file name's limit.
  std::string pattern =
      directoryOf(target_) + "/" + baseNameOf(target_).substr(0, NAME_MAX - 16) + ".imbrix-XXXXXX";
  if (pattern.size() > PATH_MAX) return;
  descriptor_ = mkstemp(pattern.data());
  if (descriptor_ < 0) return;
  temporary_ = pattern;
  notePendingTemporaryFile(temporary_.c_str());
}

Replacement::~Replacement() {
  if (descriptor_ >= 0) close(descriptor_);
  discard();
}

int Replacement::releaseDescriptor() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  return descriptor;
}

bool Replacement::commit() {
  if (temporary_.empty() || committedOrGone_) return false;
  if (hadTarget_) {
    // Best effort: only a privileged user can hand a file to another owner.
    (void)chown(temporary_.c_str(), owner_, group_);
  }
  if (chmod(temporary_.c_str(), mode_) != 0 || rename(temporary_.c_str(), target_.c_str()) != 0) {
    return false;
  }
  committedOrGone_ = true;
  notePendingTemporaryFile("");
  return true;
}

void Replacement::discard() {
  if (temporary_.empty() || committedOrGone_) return;
  unlink(temporary_.c_str());
  committedOrGone_ = true;
  notePendingTemporaryFile("");
}

}  // namespace imbrix
