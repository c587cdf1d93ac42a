#pragma once

#include <cstdint>
#include <string>

namespace imbrix {

// prefix + number + suffix, the number in plain decimal whatever the locale:
// no padding, no sign, no digit grouping ("tile_12.tga", or "0" with neither).
std::string buildTileName(const std::string& prefix, std::uint64_t number,
                          const std::string& suffix);

}  // namespace imbrix
