#include "image/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <atomic>

namespace imbrix {

namespace {

std::atomic<unsigned> coreLimit{0};  // 0: no limit

// The mask grows until it holds every core the kernel knows: a fixed
// cpu_set_t holds 1024 and is refused on larger machines.
unsigned affinityCores() {
  for (int size = CPU_SETSIZE; size <= (1 << 16); size *= 2) {
    cpu_set_t* cores = CPU_ALLOC(static_cast<unsigned>(size));
    if (cores == nullptr) return 1;
    const size_t bytes = CPU_ALLOC_SIZE(static_cast<unsigned>(size));
    CPU_ZERO_S(bytes, cores);
    const bool got = sched_getaffinity(0, bytes, cores) == 0;
    const int count = got ? CPU_COUNT_S(bytes, cores) : 0;
    CPU_FREE(cores);
    if (got) return static_cast<unsigned>(std::max(count, 1));
    if (errno != EINVAL) return 1;
  }
  return 1;
}

}  // namespace

unsigned usableCores() {
  const unsigned limit = coreLimit.load(std::memory_order_relaxed);
  const unsigned cores = affinityCores();
  return limit == 0 ? cores : std::min(cores, limit);
}

void limitUsableCores(unsigned cores) {
  coreLimit.store(std::max(cores, 1U), std::memory_order_relaxed);
}

}  // namespace imbrix
