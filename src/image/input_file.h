#pragma once

#include <FreeImage.h>

namespace imbrix {

// The most pixels an image may declare before the tool refuses it: 16384 x
// 16384, 1 GiB at 32 bits, while an operation may hold two or three images.
constexpr unsigned long long kPixelBudget = 1ULL << 28;

struct InputFile {
  bool exists = false;
  bool regular = false;
  unsigned long long size = 0;
};

InputFile inspectInput(const char* path);

bool exceedsPixelBudget(unsigned width, unsigned height);

// True when an image of this declared size cannot be trusted: more pixels
// than the budget, or, above some tens of MiB of pixel bytes (counted in bits
// per pixel), more than a file of `fileSize` in `format` can encode, unless
// its codec's expansion has no bound (fax coding). Believing such a header
// costs up to a gigabyte of memory and minutes of work on what is a damaged
// or hostile file.
bool declaresTooMuch(FREE_IMAGE_FORMAT format, unsigned width, unsigned height, unsigned bpp,
                     unsigned long long fileSize, bool expansionUnbounded = false);

}  // namespace imbrix
