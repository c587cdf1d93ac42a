#include "writing/other_readers.h"

#include <vector>

#include "support/run.h"

namespace imbrix::test {

namespace {

std::string sizeAndPixels(const TempDir& dir, const std::vector<std::string>& identify,
                          const std::vector<std::string>& convert) {
  const std::string size = runChecked(identify, dir.path());
  const std::string pixels = runChecked(convert, dir.path());
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char byte : pixels) {
    const auto value = static_cast<unsigned char>(byte);
    hex += kDigits[value >> 4];
    hex += kDigits[value & 15];
  }
  return size.substr(0, size.find('\n')) + " " + hex;
}

}  // namespace

std::string imageMagickOrientedPixels(const TempDir& dir, const std::string& name) {
  return sizeAndPixels(dir, {"/usr/bin/identify", "-format", "(%w, %h)", name + "[0]"},
                       {"/usr/bin/convert", name + "[0]", "-auto-orient", "-depth", "8", "rgba:-"});
}

std::string graphicsMagickPixels(const TempDir& dir, const std::string& name) {
  return sizeAndPixels(dir, {"/usr/bin/gm", "identify", "-format", "(%w, %h)", name},
                       {"/usr/bin/gm", "convert", name, "-depth", "8", "rgba:-"});
}

}  // namespace imbrix::test
