#pragma once

#include <FreeImage.h>

#include <string>
#include <vector>

namespace imbrix::test {

// A damaged or malicious file rebuilt from the kinds of input that FreeImage
// 3.18 is known to crash on, hang on, or spend gigabytes on.
struct HostileFile {
  const char* name;
  FREE_IMAGE_FORMAT format;
  std::string bytes;
};

std::vector<HostileFile> knownHostileFiles();

// Variants of a valid file: cut short at several lengths, and with single
// bytes of its first `headerBytes` inverted.
std::vector<std::string> truncations(const std::string& valid);
std::vector<std::string> headerBitFlips(const std::string& valid, size_t headerBytes);

}  // namespace imbrix::test
