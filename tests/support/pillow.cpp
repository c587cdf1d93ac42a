/*
 * Runs other readers as references: Python with Pillow, or ImageMagick's identify and convert.
 * What they report becomes lines of "(width, height) hex" to compare with the tool's output. Every
 * command goes through runChecked in the given directory.
 */
#include "support/pillow.h"

#include <sstream>

#include "support/run.h"

namespace imbrix::test {

namespace {

// The lines `script` prints for the files, which it finds in sys.argv.
std::vector<std::string> pillowLines(const TempDir& dir, const std::string& script,
                                     const std::vector<std::string>& names) {
  // With -c, Python sets sys.argv[0] to "-c", so the names appended next become sys.argv[1:].
  std::vector<std::string> argv = {"/usr/bin/python3", "-c",
                                   "import sys\nfrom PIL import Image\n" + script};
  argv.insert(argv.end(), names.begin(), names.end());
  std::istringstream lines(runChecked(argv, dir.path()));
  std::vector<std::string> printed;
  // One entry per printed line, newline removed; a script printing nothing gives an empty list.
  for (std::string line; std::getline(lines, line);) printed.push_back(line);
  return printed;
}

}  // namespace

void runPillow(const std::string& script, const std::string& directory) {
  runChecked({"/usr/bin/python3", "-c", "from PIL import Image\n" + script}, directory);
}

std::vector<std::string> pillowPixels(const TempDir& dir, const std::vector<std::string>& names) {
  // Pillow prints the size as a tuple such as (2, 1), the format oraclePixels also produces; four
  // RGBA bytes a pixel give 16 hex digits for 2 x 1.
  return pillowLines(dir,
                     "for path in sys.argv[1:]:\n"
                     "    im = Image.open(path)\n"
                     "    print(im.size, im.convert('RGBA').tobytes().hex())\n",
                     names);
}

std::vector<std::string> pillowPagePixels(const TempDir& dir, const std::string& name) {
  // Single-image formats lack n_frames, hence the default of one page.
  return pillowLines(dir,
                     "im = Image.open(sys.argv[1])\n"
                     "for page in range(getattr(im, 'n_frames', 1)):\n"
                     "    im.seek(page)\n"
                     "    print(im.size, im.convert('RGBA').tobytes().hex())\n",
                     {name});
}

std::string oraclePixels(const TempDir& dir, const std::vector<std::string>& identify,
                         const std::vector<std::string>& convert) {
  const std::string size = runChecked(identify, dir.path());
  const std::string pixels = runChecked(convert, dir.path());
  // Lowercase hex, high nibble first: 0xa7 becomes "a7", as Python's bytes.hex() writes it.
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char byte : pixels) {
    const auto value = static_cast<unsigned char>(byte);
    hex += kDigits[value >> 4];
    hex += kDigits[value & 15];
  }
  // Only identify's first line is kept.
  return size.substr(0, size.find('\n')) + " " + hex;
}

std::string imageMagickPixels(const TempDir& dir, const std::string& name) {
  // [0] picks the first image; rgba:- writes raw RGBA to standard output.
  return oraclePixels(dir, {"/usr/bin/identify", "-format", "(%w, %h)", name + "[0]"},
                      {"/usr/bin/convert", name + "[0]", "-depth", "8", "rgba:-"});
}

}  // namespace imbrix::test
