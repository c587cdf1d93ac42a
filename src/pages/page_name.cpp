#include "pages/page_name.h"

#include <locale>
#include <sstream>

namespace imbrix {

std::string buildPageName(const std::string& prefix, int pageNumber, unsigned width,
                          unsigned height, unsigned bitsPerPixel, const std::string& suffix) {
  std::ostringstream name;
  // A fresh stream takes the global locale, which might group digits.
  name.imbue(std::locale::classic());
  name << prefix << pageNumber << '-' << width << 'x' << height << '-' << bitsPerPixel << suffix;
  return name.str();
}

}  // namespace imbrix
