#include "image/files/replacement.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/files/fault_guard.h"
#include "image/files/held_targets.h"
#include "image/files/interrupts_held.h"
#include "image/files/paths.h"
#include "image/files/write_all.h"
#include "image/files/written_files.h"

namespace imbrix {

namespace {

// Named after the target, so that a file left by a killed run is plain to see
// for what it is; shortened to stay within a file name's limit.
std::string temporaryStemBeside(const std::string& target) {
  return directoryOf(target) + "/" + baseNameOf(target).substr(0, NAME_MAX - 16) + ".imbrix-";
}

constexpr size_t kSuffixLength = 6;

std::string randomSuffix() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::uint64_t state =
      static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15u ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::string suffix;
  for (size_t i = 0; i < kSuffixLength; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    suffix += kLetters[state % (sizeof kLetters - 1)];
  }
  return suffix;
}

// Tries temporary names of `stem` until `take` makes a file of one, which is
// then `name`; false once it fails for another reason than the name being
// taken already, or after 100 names taken, `name` then meaning nothing.
template <typename Take>
bool takeFreeName(const std::string& stem, std::string& name, Take take) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem + randomSuffix();
    if (take(name)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// Like mkstemp, but the file gets the mode any new file gets (0666 less the
// umask) rather than 0600, so that a new target needs no chmod afterwards.
// The caller holds interrupts back.
int createNamed(const std::string& stem, std::string& created) {
  int descriptor = -1;
  std::string name;
  const bool made = takeFreeName(stem, name, [&](const std::string& candidate) {
    descriptor = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return descriptor >= 0;
  });
  if (!made) return -1;
  created = std::move(name);
  notePendingTemporaryFile(created.c_str());
  return descriptor;
}

// Gives an unnamed file (O_TMPFILE) a name. Through the descriptor itself
// where the kernel lets an unprivileged process do so (Linux 6.10 on), else
// through its link in /proc, remembered so that a split into thousands of
// files asks only once.
bool linkUnnamed(int descriptor, const char* name) {
  static bool emptyPathRefused = false;
  if (!emptyPathRefused) {
    if (linkat(descriptor, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    emptyPathRefused = true;
  }
  char procLink[40];
  std::snprintf(procLink, sizeof procLink, "/proc/self/fd/%d", descriptor);
  return linkat(AT_FDCWD, procLink, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
}

// Copies the whole content of `from`, whatever its file offset, to `to`.
bool copyContent(int from, int to) {
  char buffer[1 << 16];
  for (off_t offset = 0;;) {
    const ssize_t got = pread(from, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!writeAll(to, buffer, static_cast<size_t>(got))) return false;
    offset += got;
  }
}

bool syncFolderOf(const std::string& path) {
  const int folder = open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  const bool synced = fsync(folder) == 0;
  close(folder);
  return synced;
}

}  // namespace

Replacement::Replacement(const char* path, Durability durability)
    : path_(path), durability_(durability) {
  // No look at the target yet: a tile split writes thousands of new files,
  // and a new file needs none. An unnamed file leaves nothing behind, even
  // when the run is killed.
  descriptor_ = open(directoryOf(path_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  inTargetFolder_ = descriptor_ >= 0;
  if (inTargetFolder_) return;
  InterruptsHeld held;
  descriptor_ = createNamed(temporaryStemBeside(path_), temporary_);
  if (descriptor_ >= 0) return;
  // A folder the user may not write: the new content can still be written
  // into an existing file there, so it is kept elsewhere until then.
  descriptor_ = memfd_create("imbrix", MFD_CLOEXEC);
}

Replacement::Replacement(Unnamed, const std::string& folder, Durability durability)
    : durability_(durability) {
  descriptor_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  inTargetFolder_ = descriptor_ >= 0;
}

Replacement::~Replacement() { discard(); }

// Every file the tool writes reaches its name here, and only once it is
// complete: the one place to tell a batch what a job wrote.
bool Replacement::commit() {
  const bool committed = putInPlace();
  if (committed) noteFileWritten(path_);
  return committed;
}

bool Replacement::commitAs(const std::string& path) {
  path_ = path;
  return commit();
}

bool Replacement::putInPlace() {
  if (done_ || !created()) return false;
  if (durability_ == Durability::Synced && fsync(descriptor_) != 0) return false;

  // Most targets are new files: linked in at once, with no look beforehand.
  if (inTargetFolder_ && temporary_.empty() && linkUnnamed(descriptor_, path_.c_str())) {
    return finish(path_);
  }
  struct stat existing;
  if (stat(path_.c_str(), &existing) != 0) {
    if (errno != ENOENT) return refuse();
    return commitAsNewFile(followLinks(path_.c_str()));
  }
  // Nothing may be renamed over a device or a pipe.
  if (!S_ISREG(existing.st_mode)) return writeInPlace();
  // A file its owner made read-only stays as it is, as with a direct write; a
  // privileged user may write it all the same.
  if (faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) return refuse();
  return commitOverExisting(existing);
}

bool Replacement::commitAsNewFile(const std::string& target) {
  if (!nameBeside(target)) return refuse();
  if (rename(temporary_.c_str(), target.c_str()) != 0) return false;
  return finish(target);
}

bool Replacement::commitOverExisting(const struct stat& existing) {
  const std::string target = followLinks(path_.c_str());
  if (!nameBeside(target) || !takeOverModeAndOwner(existing)) return writeInPlace();
  if (rename(temporary_.c_str(), target.c_str()) != 0) return writeInPlace();
  return finish(target);
}

// Gives the new content a temporary name in the target's folder, ready to be
// renamed over it.
bool Replacement::nameBeside(const std::string& target) {
  const std::string folder = directoryOf(target);
  if (!temporary_.empty() && directoryOf(temporary_) == folder) return true;
  InterruptsHeld held;
  const std::string stem = temporaryStemBeside(target);
  std::string linked;
  if (temporary_.empty() && inTargetFolder_ && folder == directoryOf(path_) &&
      takeFreeName(stem, linked, [&](const std::string& name) {
        return linkUnnamed(descriptor_, name.c_str());
      })) {
    temporary_ = linked;
    notePendingTemporaryFile(temporary_.c_str());
    return true;
  }
  // Kept elsewhere so far (another folder, memory), or no link could be made.
  std::string name;
  const int copy = createNamed(stem, name);
  if (copy < 0) return false;
  if (!copyContent(descriptor_, copy)) {
    close(copy);
    unlink(name.c_str());
    notePendingTemporaryFile(temporary_.c_str());
    return false;
  }
  if (!temporary_.empty()) unlink(temporary_.c_str());
  close(descriptor_);
  descriptor_ = copy;
  temporary_ = name;
  return true;
}

// A replacement that would hand the file to the user who ran the tool, while
// it belongs to another who may write it too (a shared folder), is no
// replacement: false then, for the caller to write in place. A privileged
// user can give the file back to its owner.
bool Replacement::takeOverModeAndOwner(const struct stat& existing) {
  struct stat mine;
  if (fstat(descriptor_, &mine) != 0) return false;
  if ((mine.st_uid != existing.st_uid || mine.st_gid != existing.st_gid) &&
      fchown(descriptor_, existing.st_uid, existing.st_gid) != 0) {
    return false;
  }
  // fchown clears set-user-ID bits, so the mode comes after it.
  const mode_t mode = existing.st_mode & 07777;
  return (mine.st_mode & 07777) == mode || fchmod(descriptor_, mode) == 0;
}

// Only after the new content is complete, so that a refused or failed encode
// never reaches the file.
bool Replacement::writeInPlace() {
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
    notePendingTemporaryFile("");
  }
  // No O_CREAT, no O_TRUNC: the file is emptied only once it is certain that
  // the new content fits on the disk.
  int out = takeHeldTarget(path_);
  if (out < 0) out = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) return refuse();
  struct stat info;
  struct stat content;
  bool written = fstat(out, &info) == 0 && fstat(descriptor_, &content) == 0;
  if (written && S_ISREG(info.st_mode)) {
    InterruptsHeld held;
    if (fallocate(out, FALLOC_FL_KEEP_SIZE, 0, content.st_size) != 0) {
      written = errno != ENOSPC && errno != EDQUOT;
    }
    written = written && copyContent(descriptor_, out) && ftruncate(out, content.st_size) == 0 &&
              (durability_ == Durability::Ordinary || fsync(out) == 0);
  } else {
    written = written && copyContent(descriptor_, out);
  }
  written = close(out) == 0 && written;
  discard();
  return written;
}

bool Replacement::finish(const std::string& target) {
  if (!temporary_.empty()) notePendingTemporaryFile("");
  temporary_.clear();
  const bool synced = durability_ == Durability::Ordinary || syncFolderOf(target);
  discard();
  return synced;
}

bool Replacement::refuse() {
  targetRefused_ = true;
  discard();
  return false;
}

void Replacement::discard() {
  if (done_) return;
  done_ = true;
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    notePendingTemporaryFile("");
  }
}

}  // namespace imbrix
