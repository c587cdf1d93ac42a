#include "support/pillow.h"

#include <sstream>

#include "support/run.h"

namespace imbrix::test {

std::vector<std::string> pillowPixels(const TempDir& dir, const std::vector<std::string>& names) {
  const char* script =
      "import sys\n"
      "from PIL import Image\n"
      "for path in sys.argv[1:]:\n"
      "    im = Image.open(path)\n"
      "    print(im.size, im.convert('RGBA').tobytes().hex())\n";
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
  argv.insert(argv.end(), names.begin(), names.end());
  std::istringstream lines(runChecked(argv, dir.path()));
  std::vector<std::string> pixels;
  for (std::string line; std::getline(lines, line);) pixels.push_back(line);
  return pixels;
}

std::string imageMagickPixels(const TempDir& dir, const std::string& name) {
  const std::string size =
      runChecked({"/usr/bin/identify", "-format", "(%w, %h)", name + "[0]"}, dir.path());
  const std::string pixels =
      runChecked({"/usr/bin/convert", name + "[0]", "-depth", "8", "rgba:-"}, dir.path());
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char byte : pixels) {
    const auto value = static_cast<unsigned char>(byte);
    hex += kDigits[value >> 4];
    hex += kDigits[value & 15];
  }
  return size + " " + hex;
}

}  // namespace imbrix::test
