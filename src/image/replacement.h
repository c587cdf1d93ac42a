#pragma once

#include <sys/types.h>

#include <string>

namespace imbrix {

// A new version of a file, written beside it under a temporary name and put
// in its place only by commit(), so that nothing that fails half-way ever
// reaches the file. The target is what `path` finally names: a symbolic link
// is written through and stays a link. On commit the new file takes the
// target's permission bits and owner, or the usual 0666 less the umask when
// there was no target. An uncommitted replacement is removed.
class Replacement {
 public:
  explicit Replacement(const char* path);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // False when no temporary file could be made beside the target (a missing
  // folder, no permission).
  bool created() const { return !temporary_.empty(); }
  // True when the target exists but is not a regular file (a device, a pipe):
  // nothing may be renamed over it, and no temporary file was made.
  bool targetIsSpecialFile() const { return specialTarget_; }
  const std::string& temporaryPath() const { return temporary_; }
  const std::string& targetPath() const { return target_; }

  // The open temporary file, handed over to the caller, who closes it.
  int releaseDescriptor();

  // Gives the file at the temporary name the target's mode and owner, then
  // renames it over the target.
  bool commit();

  // Removes the temporary file now; for failure paths, which end the process
  // without running destructors.
  void discard();

 private:
  std::string target_;
  std::string temporary_;
  int descriptor_ = -1;
  bool hadTarget_ = false;
  bool specialTarget_ = false;
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  bool committedOrGone_ = false;  // nothing left to remove
};

}  // namespace imbrix
