#pragma once

#include <string>

namespace imbrix {

// The file name of one page of a split: prefix, page number, "-", width, "x",
// height, "-", bits per pixel, suffix, with plain decimal numbers whatever
// the global locale says.
std::string buildPageName(const std::string& prefix, int pageNumber, unsigned width,
                          unsigned height, unsigned bitsPerPixel, const std::string& suffix);

}  // namespace imbrix
