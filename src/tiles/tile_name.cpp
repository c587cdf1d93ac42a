/*
 * Builds a tile file name with the classic locale, so no user locale can group or localise the
 * digits.
 */
#include "tiles/tile_name.h"

#include <locale>
#include <sstream>

namespace imbrix {

std::string buildTileName(const std::string& prefix, std::uint64_t number,
                          const std::string& suffix) {
  std::ostringstream name;
  name.imbue(std::locale::classic());
  name << prefix << number << suffix;
  return name.str();
}

}  // namespace imbrix
