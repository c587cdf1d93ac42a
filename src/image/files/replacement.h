#pragma once

#include <sys/stat.h>

#include <string>

namespace imbrix {

// Marks the constructor of a replacement begun before its target is named.
struct Unnamed {};

enum class Durability {
  Ordinary,  // the system writes the file out in its own time
  Synced,    // on disk before it takes the target's place, and the folder after
};

// A new version of a file, written first where nobody sees it and put in the
// place of the file `path` names only by commit(), so that nothing that fails
// half-way ever reaches the file. How it gets there:
// - a new file is linked or renamed into place when complete, with the usual
//   0666 less the umask;
// - an existing regular file that the user may write is replaced by a rename
//   when the new version can have its mode and its owner; a symbolic link is
//   written through and stays a link;
// - where no file can be made beside it, or the owner could not be kept, the
//   complete new content is written into the existing file in place, as a
//   direct write would, and so is a target that is no regular file (a device,
//   a pipe);
// - an existing file the user may not write is left alone: commit() fails.
// An uncommitted replacement is removed.
class Replacement {
 public:
  explicit Replacement(const char* path, Durability durability = Durability::Ordinary);
  // A replacement begun before its target has a name, as one of many made at
  // once on several threads: an unnamed file in `folder` and nothing else,
  // so that it touches no shared state; not created() where the folder takes
  // none. commitAs() then names it, on one thread.
  Replacement(Unnamed, const std::string& folder, Durability durability = Durability::Ordinary);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // False when nowhere could the new content be written.
  bool created() const { return descriptor_ >= 0; }
  // The new content's open file, to be written and read back through; it
  // stays the replacement's.
  int descriptor() const { return descriptor_; }

  // Puts the new content in the target's place; false when it could not,
  // with the target as it was unless an in-place write failed half-way.
  bool commit();
  // commit() to `path`, a name in the folder the replacement was begun in.
  bool commitAs(const std::string& path);
  // True after a failed commit() that could not open or create the target,
  // the failure a direct write would have met.
  bool targetRefused() const { return targetRefused_; }

  // Removes the new content now; for failure paths, which end the process
  // without running destructors.
  void discard();

 private:
  bool putInPlace();
  bool commitAsNewFile(const std::string& target);
  bool commitOverExisting(const struct stat& existing);
  bool nameBeside(const std::string& target);
  bool takeOverModeAndOwner(const struct stat& existing);
  bool writeInPlace();
  bool finish(const std::string& target);
  bool refuse();

  std::string path_;
  Durability durability_;
  int descriptor_ = -1;
  std::string temporary_;        // empty while the new content has no name
  bool inTargetFolder_ = false;  // an unnamed file there can be linked in
  bool targetRefused_ = false;
  bool done_ = false;
};

}  // namespace imbrix
