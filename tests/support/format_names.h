#pragma once

#include <FreeImage.h>

#include <ostream>
#include <string>

namespace imbrix::test {

// A format the tool reads and the extension that names it on the command
// line (-fpng, -ctga, ...). Header-only and free of the test framework: the
// fuzz targets pick their formats from it too.
struct FormatName {
  FREE_IMAGE_FORMAT format;
  const char* extension;
};

// The five formats, in the order the fuzz targets' selector byte picks them.
constexpr unsigned kFormatCount = 5;
constexpr FormatName kFormatNames[kFormatCount] = {
    {FIF_PNG, "png"}, {FIF_TARGA, "tga"}, {FIF_TIFF, "tif"}, {FIF_BMP, "bmp"}, {FIF_ICO, "ico"},
};

// Empty for a format the tool does not read, which no option names.
inline std::string extensionOf(FREE_IMAGE_FORMAT format) {
  for (const FormatName& name : kFormatNames) {
    if (name.format == format) return name.extension;
  }
  return "";
}

// The option that names the format after `letter`: -f for what a run reads,
// -c for what a conversion writes.
inline std::string formatOption(FREE_IMAGE_FORMAT format, char letter = 'f') {
  return std::string("-") + letter + extensionOf(format);
}

inline void PrintTo(const FormatName& name, std::ostream* os) { *os << name.extension; }

}  // namespace imbrix::test
