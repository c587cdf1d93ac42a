/*
 * Works out how many bytes the run's images may take, and refuses image sizes past it. The bound
 * is the smallest of a share of physical memory, the soft address-space and data limits, and
 * cgroup v2 memory.max along the process's cgroup path. runMemoryForImages computes it once on
 * first use, so settlePixelBudget must run before the process loses access to /proc and /sys.
 */
#include "image/pixel_budget.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace imbrix {

namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// Divides the memory for images: an image may take a third of it.
constexpr std::uint64_t kImagesHeldAtOnce = 3;
constexpr std::uint64_t kLibraryImageBytes = std::uint64_t{4} << 30;

// Empty when the file cannot be opened; reads until end of file or error.
std::string fileText(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return {};
  std::string text;
  char buffer[512];
  ssize_t got = 0;
  while ((got = read(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  close(file);
  return text;
}

std::uint64_t softLimit(int resource) {
  rlimit limit{};
  // A failing getrlimit counts as no bound, the same as an unlimited one.
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return limit.rlim_cur;
}

// A cgroup's memory.max holds a byte count or "max".
std::uint64_t cgroupMax(const std::string& folder) {
  const std::string text = fileText("/sys/fs/cgroup" + folder + "/memory.max");
  if (text.empty() || text[0] < '0' || text[0] > '9') return UINT64_MAX;
  return std::strtoull(text.c_str(), nullptr, 10);  // too many digits: no bound
}

// The unified hierarchy's limits on the process's cgroup and on every cgroup
// above it; a machine without it, or one that hides it, sets none.
std::uint64_t cgroupMemory() {
  const std::string membership = fileText("/proc/self/cgroup");
  const std::string::size_type entry = membership.find("0::/");
  if (entry == std::string::npos) return UINT64_MAX;
  // A line "0::/a/b" gives the folder "/a/b".
  std::string folder = membership.substr(entry + 3);
  folder = folder.substr(0, folder.find('\n'));
  std::uint64_t lowest = UINT64_MAX;
  // Walks up from "/a/b" to "/a", then to the empty string, which ends the loop; the root's own
  // file is never read.
  while (!folder.empty() && folder != "/") {
    lowest = std::min(lowest, cgroupMax(folder));
    folder = folder.substr(0, folder.rfind('/'));
  }
  return lowest;
}

std::uint64_t runMemoryForImages() {
  static const std::uint64_t memory = memoryForImages(currentMemoryLimits());
  return memory;
}

}  // namespace

std::uint64_t physicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

MemoryLimits currentMemoryLimits() {
  return {physicalMemory(), softLimit(RLIMIT_AS), softLimit(RLIMIT_DATA), cgroupMemory()};
}

std::uint64_t shareOfPhysicalMemory(std::uint64_t physical) {
  if (physical == UINT64_MAX) return UINT64_MAX;
  // 2 GiB of physical memory gives 4 GiB; 32 GiB gives 16 GiB.
  return std::max(physical / 2, 4 * kGiB);
}

std::uint64_t memoryForImages(const MemoryLimits& limits) {
  return std::min({shareOfPhysicalMemory(limits.physical), limits.addressSpace, limits.data,
                   limits.cgroup});
}

bool exceedsPixelBudget(std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel,
                        std::uint64_t memory) {
  // Depths up to 32 bits count as 4 bytes; 48 bits counts as 6.
  const std::uint64_t bytesPerPixel = (std::max(bitsPerPixel, 32U) + 7) / 8;
  const std::uint64_t pixelsBelowLibraryLimit = (kLibraryImageBytes - 1) / bytesPerPixel;
  // Checked by division before multiplying, so imageBytes cannot overflow: at 4 bytes a pixel and
  // width 65536, any height above 16383 is refused.
  if (width != 0 && height > pixelsBelowLibraryLimit / width) return true;
  const std::uint64_t imageBytes = width * height * bytesPerPixel;
  return imageBytes > memory / kImagesHeldAtOnce;
}

bool exceedsPixelBudget(std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel) {
  return exceedsPixelBudget(width, height, bitsPerPixel, runMemoryForImages());
}

void settlePixelBudget() { runMemoryForImages(); }

}  // namespace imbrix
