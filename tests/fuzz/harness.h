#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fail_throws.h"
#include "support/format_names.h"

namespace imbrix::fuzz {

using test::kFormatCount;
using Format = test::FormatName;

// One of the five formats the tool reads, as a selector byte picks it.
Format formatAt(unsigned selector);

// The bytes libFuzzer hands over: a few leading option bytes, then the file.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next option byte; 0 once the input is used up.
  unsigned takeByte();
  const std::uint8_t* rest() const { return data_; }
  std::size_t restSize() const { return size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// A private folder under IMBRIX_FUZZ_SCRATCH, /dev/shm or /tmp that holds one input file and the
// operation's outputs; emptied after every input, removed at exit.
class ScratchFolder {
 public:
  static ScratchFolder& instance();

  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  std::string writeInput(const Format& format, const FuzzInput& input) const;
  void clear() const;

 private:
  ScratchFolder();
  ~ScratchFolder();
  std::string folder_;
};

// Runs one operation on the current input: an ordinary failure (fail()) ends
// it quietly, the folder is emptied afterwards.
template <typename Operation>
void runContained(Operation operation) {
  try {
    operation();
  } catch (const OperationFailed&) {
  }
  ScratchFolder::instance().clear();
}

}  // namespace imbrix::fuzz
