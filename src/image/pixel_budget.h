#pragma once

#include <cstdint>

namespace imbrix {

// What bounds the memory of a run, in bytes; no bound is UINT64_MAX.
struct MemoryLimits {
  std::uint64_t physical = UINT64_MAX;      // the machine's memory
  std::uint64_t addressSpace = UINT64_MAX;  // RLIMIT_AS
  std::uint64_t data = UINT64_MAX;          // RLIMIT_DATA
  std::uint64_t cgroup = UINT64_MAX;        // memory.max of the cgroup and its parents
};

// The machine's memory; UINT64_MAX when the system does not say.
std::uint64_t physicalMemory();

// The run's own limits, as they stand now. The cgroup's are read from /proc
// and /sys, which a confined run can no longer open: see settlePixelBudget.
MemoryLimits currentMemoryLimits();

// The share of physical memory a run may take: half of it, at least 4 GiB.
// The same figure caps the address space of every run.
std::uint64_t shareOfPhysicalMemory(std::uint64_t physical);

// What the run's images may take: the share of physical memory, or less
// where a limit of the process or of its cgroup is lower.
std::uint64_t memoryForImages(const MemoryLimits& limits);

// True when an image of this size and depth cannot be held in `memory`: an
// operation holds up to three images of its input's size at once, each
// counted at 32 bits a pixel or at its own depth when that is wider. Also
// true, whatever the memory, for an image whose pixels at that count come to
// 4 GiB or more, past what the library's 32-bit sizes and offsets hold.
bool exceedsPixelBudget(std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel,
                        std::uint64_t memory);

// The same against the run's memory for images, read once (settled). With
// the default depth it is true only of sizes refused at every depth.
bool exceedsPixelBudget(std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel = 32);

// Reads the run's limits now, before the run confines itself; later calls
// use what was read.
void settlePixelBudget();

}  // namespace imbrix
