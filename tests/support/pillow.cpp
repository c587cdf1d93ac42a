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

}  // namespace imbrix::test
