#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <vector>

namespace imbrix::test {

// A damaged or malicious file rebuilt from the kinds of input that FreeImage
// 3.18 is known to crash on, hang on, or spend gigabytes on.
struct HostileFile {
  const char* name;
  FREE_IMAGE_FORMAT format;
  std::string bytes;
  // When not 0, the file is made this long by a hole after its bytes.
  std::uint64_t sparseSize = 0;
};

std::vector<HostileFile> knownHostileFiles();

// Writes the file at `path`, its hole included.
void writeHostileFile(const std::string& path, const HostileFile& file);

// Variants of a valid file: cut short at several lengths, and with single
// bytes of its first `headerBytes` inverted.
std::vector<std::string> truncations(const std::string& valid);
std::vector<std::string> headerBitFlips(const std::string& valid, size_t headerBytes);

}  // namespace imbrix::test
