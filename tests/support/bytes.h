#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imbrix::test {

using Bytes = std::vector<std::uint8_t>;

// The bytes as a file's contents, as writeFile and readFile take them.
inline std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace imbrix::test
