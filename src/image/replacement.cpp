#include "image/replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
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

constexpr size_t kSuffixLength = 6;

// Like mkstemp, but the file gets the mode any new file gets (0666 less the
// umask) rather than 0600, so that a new target needs no chmod afterwards.
int createExclusively(const std::string& stem, std::string& created) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::uint64_t state =
      static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15u ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem;
    for (size_t i = 0; i < kSuffixLength; ++i) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      name += kLetters[state % (sizeof kLetters - 1)];
    }
    const int descriptor = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      created = std::move(name);
      return descriptor;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

Replacement::Replacement(const char* path) {
  // A name that is no link is its own target: one look at it serves both.
  struct stat existing;
  hadTarget_ = lstat(path, &existing) == 0;
  const bool link = hadTarget_ && S_ISLNK(existing.st_mode);
  if (link) hadTarget_ = stat(path, &existing) == 0;
  if (hadTarget_ && !S_ISREG(existing.st_mode)) {
    specialTarget_ = true;
    return;
  }
  target_ = link ? followLinks(path) : std::string(path);
  mode_ = hadTarget_ ? (existing.st_mode & 07777) : newFileMode();
  owner_ = hadTarget_ ? existing.st_uid : 0;
  group_ = hadTarget_ ? existing.st_gid : 0;

  // Named after the target, so that a file left by a killed run is plain to
  // see for what it is; shortened to stay within a file name's limit.
  const std::string stem =
      directoryOf(target_) + "/" + baseNameOf(target_).substr(0, NAME_MAX - 16) + ".imbrix-";
  if (stem.size() + kSuffixLength > PATH_MAX) return;
  descriptor_ = createExclusively(stem, temporary_);
  if (descriptor_ >= 0) notePendingTemporaryFile(temporary_.c_str());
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
  if (hadTarget_ && (owner_ != geteuid() || group_ != getegid())) {
    // Best effort: only a privileged user can hand a file to another owner.
    (void)chown(temporary_.c_str(), owner_, group_);
  }
  // The temporary file was made with the mode any new file gets.
  const bool modeKept = mode_ == newFileMode() || chmod(temporary_.c_str(), mode_) == 0;
  if (!modeKept || rename(temporary_.c_str(), target_.c_str()) != 0) return false;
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
