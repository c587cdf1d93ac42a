#include "image/usable_cores.h"

#include <sched.h>
#include <unistd.h>

namespace imbrix {

namespace {

bool limitedToOne = false;

// The cores the run's CPU affinity lets it use (taskset, a container's cpuset).
unsigned affinityCores() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
    const int count = CPU_COUNT(&cores);
    return count > 0 ? static_cast<unsigned>(count) : 1;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

}  // namespace

unsigned usableCores() { return limitedToOne ? 1 : affinityCores(); }

void limitToOneCore() { limitedToOne = true; }

}  // namespace imbrix
