#pragma once

#include <cstddef>
#include <cstdint>

namespace imbrix {

// Writes every byte, going on after a short write or an interrupted one;
// false once a write fails (a full disk, a closed pipe).
bool writeAll(int descriptor, const void* data, std::size_t size);

// The same at `offset`, the descriptor's own offset left where it is.
bool writeAllAt(int descriptor, const void* data, std::size_t size, std::uint64_t offset);

}  // namespace imbrix
