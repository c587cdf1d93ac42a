#pragma once

#include "image/formats/byte_source.h"

namespace imbrix {

// A file opened by name for reading; size() is 0 when it could not be
// opened. For the tool's own files, such as a new version read back before
// it takes its place: an input is opened once, as an InputFile.
class FileSource : public DescriptorSource {
 public:
  explicit FileSource(const char* path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  bool opened() const { return descriptor() >= 0; }
};

}  // namespace imbrix
