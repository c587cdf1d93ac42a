#include "image/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imbrix {

namespace {

// What a name that cannot be opened leads to, for the message: a look at the
// name, no open, and nothing is read from what it leads to.
InputFile::Kind kindOfUnopenable(const char* name) {
  struct stat info;
  if (stat(name, &info) != 0) return InputFile::Kind::Missing;
  return S_ISREG(info.st_mode) ? InputFile::Kind::Unreadable : InputFile::Kind::Other;
}

constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK;

}  // namespace

InputFile::InputFile(const char* name, Access access) : name_(name) {
  if (access == Access::Update) descriptor_ = open(name, O_RDWR | kOpenFlags);
  writable_ = descriptor_ >= 0;
  if (!writable_) descriptor_ = open(name, O_RDONLY | kOpenFlags);
  if (descriptor_ < 0) {
    kind_ = kindOfUnopenable(name);
    return;
  }
  struct stat info;
  if (fstat(descriptor_, &info) != 0) return;
  identity_ = {info.st_dev, info.st_ino};
  kind_ = S_ISREG(info.st_mode) ? Kind::Regular : Kind::Other;
  // A folder is never written through, whatever it was opened for.
  if (!regular()) writable_ = false;
  if (regular()) bytes_ = DescriptorSource(descriptor_, static_cast<std::uint64_t>(info.st_size));
}

void InputFile::takeCurrentSize() {
  struct stat info;
  if (!regular() || fstat(descriptor_, &info) != 0) return;
  bytes_ = DescriptorSource(descriptor_, static_cast<std::uint64_t>(info.st_size));
}

InputFile::~InputFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool InputFile::isNamedBy(const char* name) const {
  struct stat info;
  return regular() && stat(name, &info) == 0 && FileIdentity{info.st_dev, info.st_ino} == identity_;
}

}  // namespace imbrix
