/*
 * Builds the version report from the tool's built-in version and the two libraries' own version
 * strings, then prints it and exits with success.
 */
#include "cli/version.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "outcome/exit_code.h"

namespace imbrix {

namespace {

// libtiff's text is a banner, "LIBTIFF, Version 4.5.0" and copyright lines.
std::string_view tiffRelease() {
  std::string_view banner = TIFFGetVersion();
  // Keeps the banner's first line. When there is no newline, find returns npos and substr keeps
  // the whole banner.
  banner = banner.substr(0, banner.find('\n'));
  constexpr std::string_view kLead = "Version ";
  const std::string_view::size_type lead = banner.find(kLead);
  // A banner without the word keeps its whole first line.
  return lead == std::string_view::npos ? banner : banner.substr(lead + kLead.size());
}

}  // namespace

std::string versionText() {
  return std::string("imbrix " IMBRIX_VERSION "\nFreeImage ") + FreeImage_GetVersion() +
         "\nlibtiff " + std::string(tiffRelease()) + "\n";
}

void printVersion() {
  std::fputs(versionText().c_str(), stdout);
  std::exit(kExitSuccess);
}

}  // namespace imbrix
