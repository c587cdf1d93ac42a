#pragma once

namespace imbrix {

// The most pixels an image may declare before the tool refuses it: 16384 x
// 16384, 1 GiB at 32 bits, while an operation may hold two or three images.
constexpr unsigned long long kPixelBudget = 1ULL << 28;

// True when `path` names something that exists but is not a regular file (a
// pipe, a device, a directory): the library's open would block or misread it.
// A missing file is left to the library, which reports it itself.
bool isNonRegularFile(const char* path);

bool exceedsPixelBudget(unsigned width, unsigned height);

}  // namespace imbrix
