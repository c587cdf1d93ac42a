#pragma once

#include <sys/types.h>

#include <cstdint>

#include "image/formats/byte_source.h"

namespace imbrix {

// Which file a name led to when it was opened.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// A file named as an input, opened once and looked at once (fstat): every
// check, every reader and the library's decode read the bytes of this one
// descriptor, so that what was judged is what is read even when another file
// takes the name meanwhile. The name is a label for messages from then on.
// Opened non-blocking, so that a pipe given as the input cannot hang the
// open. The descriptor is closed with the object; a run that ends in fail()
// leaves it to the end of the process.
class InputFile {
 public:
  enum class Kind {
    Missing,     // nothing could be opened by the name
    Unreadable,  // a regular file that may not be read
    Regular,
    Other,  // a folder, a pipe, a device: never read
  };

  // How the file is opened. An update is opened for reading and writing
  // where the user may write the file, and for reading where not, so that
  // a run that grows the file in place writes through the descriptor it read.
  enum class Access { Read, Update };

  explicit InputFile(const char* name, Access access = Access::Read);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const char* name() const { return name_; }
  Kind kind() const { return kind_; }
  bool regular() const { return kind_ == Kind::Regular; }
  FileIdentity identity() const { return identity_; }
  int descriptor() const { return descriptor_; }
  // True when the descriptor was opened for writing as well.
  bool writable() const { return writable_; }
  // True when `name`, looked up now, leads to this very regular file,
  // whatever the spelling and the links on the way.
  bool isNamedBy(const char* name) const;
  // Bounded by the size the file had when it was opened; empty unless it is
  // a regular file.
  const ByteSource& bytes() const { return bytes_; }

  // Takes the file's size anew from its descriptor: for a file whose bytes
  // are stable only once a lock on it is held, and which another run may
  // have grown in place meanwhile.
  void takeCurrentSize();

 private:
  const char* name_;
  int descriptor_ = -1;
  Kind kind_ = Kind::Missing;
  bool writable_ = false;
  FileIdentity identity_;
  DescriptorSource bytes_{-1, 0};
};

}  // namespace imbrix
