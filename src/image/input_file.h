#pragma once

namespace imbrix {

// The most pixels an image may declare before the tool refuses it: 16384 x
// 16384, 1 GiB at 32 bits, while an operation may hold two or three images.
constexpr unsigned long long kPixelBudget = 1ULL << 28;

// How many bytes of pixels one byte of file may decode to. The encoders of
// the five formats stay far below it (deflate tops out near 1032, LZW near
// 1400); a header whose declared size would need more is damaged or hostile,
// and believing it costs a gigabyte of memory and minutes of work.
constexpr unsigned long long kMaxExpansion = 4096;

struct InputFile {
  bool exists = false;
  bool regular = false;
  unsigned long long size = 0;
};

InputFile inspectInput(const char* path);

bool exceedsPixelBudget(unsigned width, unsigned height);

// True when an image of this declared size cannot be trusted: more pixels
// than the budget, or more pixel bytes than a file of `fileSize` can encode.
bool declaresTooMuch(unsigned width, unsigned height, unsigned bpp, unsigned long long fileSize);

}  // namespace imbrix
